/*
 * Appends stamped lines to a log shared by several processes, and can tell beforehand why a path
 * would not serve. LogProblem and the constructor turn away the same kinds of target, so a change
 * to one belongs in the other. A refused or unopened log leaves fd_ at -1, which makes Append do
 * nothing.
 */
#include "platform/linux_event_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

namespace quivex::platform::host {
namespace {

constexpr mode_t kLogMode = 0640;  // callers' names are in it

// The date and time, then the process: the sessions of many nodes share one log.
std::string Stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::array<char, 32> text{};
    const std::size_t length =
        std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S ", &local);
    return std::string(text.data(), length) + "pid " + std::to_string(getpid()) + " ";
}

}  // namespace

std::optional<std::string> LogProblem(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        // The folder that would hold a new log: "logs/a.log" gives "logs", a bare name gives ".",
        // and "/a.log" gives "/" because at least one character is kept.
        const std::string parent = path.find('/') == std::string::npos
                                       ? std::string(".")
                                       : path.substr(0, std::max<std::size_t>(path.rfind('/'), 1));
        if (errno != ENOENT || access(parent.c_str(), W_OK | X_OK) != 0) {
            return "cannot be made: " + std::string(std::strerror(errno));
        }
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        return std::string("is a folder");
    }
    if (S_ISFIFO(info.st_mode)) {
        return std::string("is a FIFO");
    }
    // Without O_CREAT this test leaves no file behind; O_NOCTTY keeps a terminal from becoming the
    // controlling one before isatty can reject it.
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return "cannot be written: " + std::string(std::strerror(errno));
    }
    const bool terminal = isatty(fd) == 1;
    close(fd);
    return terminal ? std::optional<std::string>("is a terminal") : std::nullopt;
}

LinuxEventLog::LinuxEventLog(const std::string& path) {
    fd_ = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC,
               kLogMode);
    struct stat info {};
    // The descriptor is checked rather than the path, so the answer is about what was really
    // opened.
    if (fd_ >= 0 && (fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode) || S_ISFIFO(info.st_mode) ||
                     isatty(fd_) == 1)) {
        close(fd_);
        fd_ = -1;
    }
}

LinuxEventLog::~LinuxEventLog() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

void LinuxEventLog::Append(std::string_view line) {
    if (fd_ < 0) {
        return;
    }
    // The newline is joined on first so that a single write carries the whole line; O_APPEND puts
    // it at the current end, whichever process wrote last.
    const std::string whole = Stamp() + std::string(line) + "\n";
    [[maybe_unused]] const ssize_t written = write(fd_, whole.data(), whole.size());
}

}  // namespace quivex::platform::host
