#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/pty_harness.h"

// The real program on a standard I/O line of pipes, as a board that relays the door's output
// hands it over: the farewell reaches the board before the door ends, for a board that stops
// reading once the door has exited.
namespace quivex::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Everything the pipe holds now.
std::string ReadWhatIsThere(int fd) {
    std::string bytes;
    std::array<char, 4096> chunk{};
    for (ssize_t n = 0; (n = read(fd, chunk.data(), chunk.size())) > 0;) {
        bytes.append(chunk.data(), static_cast<std::size_t>(n));
    }
    return bytes;
}

TEST(E2eStandardIoPipes, TheDoorEndsOnlyOnceTheBoardHasReadTheFarewell) {
    TempBoard board;
    board.WriteStandardConfig("10");
    board.WriteDropFile({});
    board.WriteUsers({});
    const std::filesystem::path in = board.Folder() / "to-door.fifo";
    const std::filesystem::path out = board.Folder() / "from-door.fifo";
    ASSERT_EQ(mkfifo(in.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(out.c_str(), 0600), 0);
    const OwnedFd keys(open(in.c_str(), O_RDWR | O_CLOEXEC));
    const OwnedFd received(open(out.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(keys.IsOpen() && received.IsOpen());
    PtySession session({.folder = board.Folder(),
                        .environment = {{"QUIVEX_COM1", "-"}},
                        .standardInput = in.string(),
                        .standardOutput = out.string()});
    WriteAll(keys.Get(), "q\r");

    // The board reads nothing yet: the door waits with its farewell unread.
    EXPECT_EQ(session.WaitForExit(Millis(300)).how, ExitStatus::How::kRunning);
    std::string sent = ReadWhatIsThere(received.Get());
    const auto read = Clock::now();
    EXPECT_EQ(session.WaitForExit(Millis(2000)), ExitStatus::Exited(0)) << session.Dump();
    EXPECT_LT(Clock::now() - read, std::chrono::milliseconds(500));
    sent += ReadWhatIsThere(received.Get());
    EXPECT_NE(sent.find(std::string(kQuitFarewell) + "Test Board"), std::string::npos) << sent;
}

}  // namespace
}  // namespace quivex::testing
