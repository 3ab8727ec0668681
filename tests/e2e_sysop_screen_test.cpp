#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/pty_harness.h"

// Where the real program draws the sysop's screen: on its controlling terminal, never on a pipe
// that standard output happens to be, where nobody may read it. A caller's long session goes on
// whatever becomes of that pipe.
namespace quivex::testing {
namespace {

// Enough users that the listing's screen output is several times what a pipe holds.
constexpr int kUsers = 2000;

std::vector<TestUser> ManyUsers() {
    std::vector<TestUser> users;
    for (int i = 1; i <= kUsers; ++i) {
        const std::string number = std::to_string(i);
        users.push_back({"CALLER " + number, "HANDLE " + number, "CITY " + number, "02-03-26",
                         static_cast<std::int16_t>(i % 500)});
    }
    return users;
}

TEST(E2eSysopScreen, NeverGoesToAPipeOnStandardOutputAndTheCallGoesOn) {
    TempBoard board;
    CallerLine caller;
    board.WriteStandardConfig("10");
    board.WriteDropFile({});
    board.WriteUsers(ManyUsers());
    const std::filesystem::path fifo = board.Folder() / "screen.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const OwnedFd unread(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(unread.IsOpen());
    PtySession session({.folder = board.Folder(),
                        .environment = {{"QUIVEX_COM1", caller.DevicePath()}},
                        .standardOutput = fifo.string()});
    ASSERT_TRUE(caller.WaitFor(kLongPrompt)) << "caller got: " << caller.Received();

    std::string typed = "#0+\r";
    for (int page = 0; page < kUsers / 21 + 1; ++page) {
        typed += "y\r";
    }
    caller.Type(typed + "q\r");
    EXPECT_TRUE(caller.WaitFor(kQuitFarewell))
        << "caller got " << caller.Received().size() << " bytes";
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0)) << session.Dump();
    // What the screen had no room for while nobody read it was dropped, not waited for.
    EXPECT_NE(session.Output().find(kLongPrompt), std::string::npos)
        << "the screen is the controlling terminal";
    std::array<char, 256> bytes{};
    EXPECT_LE(read(unread.Get(), bytes.data(), bytes.size()), 0) << "nothing on the pipe";
}

}  // namespace
}  // namespace quivex::testing
