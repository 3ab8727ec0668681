#pragma once

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/caller_line.h"
#include "platform/linux_signals.h"
#include "tests/support/descriptor_io.h"

// What the tests of the Linux lines share: the caller's end of a descriptor, and the door's
// signal handling for one test.
namespace quivex::testing {

// Long enough for a loaded machine; only reached when something is broken.
inline constexpr int kGiveUpMs = 5000;
// Empty polls of the line before a test stops waiting for bytes.
inline constexpr int kTakeTries = 100;

inline const auto kCaseName = [](const auto& info) { return std::string(info.param.name); };

inline std::string EveryByteValue() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

inline std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i % 251);
    }
    return bytes;
}

// Up to count bytes; fewer when nothing more comes within waitMs.
inline std::string ReadUpTo(int fd, std::size_t count, int waitMs = kGiveUpMs) {
    std::string bytes;
    std::array<char, 4096> chunk{};
    while (bytes.size() < count) {
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, waitMs) <= 0) {
            break;
        }
        const ssize_t n = read(fd, chunk.data(), std::min(chunk.size(), count - bytes.size()));
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        bytes.append(chunk.data(), static_cast<std::size_t>(n));
    }
    return bytes;
}

// One wait of a line for the caller's next byte.
inline constexpr int kLineStepMs = 100;

inline std::string TakeFromLine(platform::CallerLine& line, std::size_t count) {
    std::string bytes;
    for (int tries = 0; bytes.size() < count && tries < kTakeTries;) {
        if (const std::optional<std::uint8_t> byte = line.WaitForByte(kLineStepMs)) {
            bytes += static_cast<char>(*byte);
        } else {
            ++tries;
        }
    }
    return bytes;
}

// Installs the door's signal handling for one test and puts the previous handling back.
class DoorSignalHandling {
public:
    DoorSignalHandling() {
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            sigaction(kSignals[i], nullptr, &saved_[i]);
        }
        platform::host::InstallSignalHandling();
    }
    ~DoorSignalHandling() {
        platform::host::ResetHangupSignal();
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            sigaction(kSignals[i], &saved_[i], nullptr);
        }
    }
    DoorSignalHandling(const DoorSignalHandling&) = delete;
    DoorSignalHandling& operator=(const DoorSignalHandling&) = delete;

private:
    static constexpr std::array<int, 8> kSignals{SIGHUP,  SIGTERM, SIGINT,  SIGQUIT,
                                                 SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU};
    std::array<struct sigaction, kSignals.size()> saved_{};
};

}  // namespace quivex::testing
