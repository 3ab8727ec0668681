#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/folder_listing.h"
#include "tests/support/process_table.h"
#include "tests/support/pty_harness.h"

// The real program as boards start it and signal it: under a shell with job control, or from a
// thread that keeps the board's signals blocked.
namespace quivex::testing {
namespace {

struct SignalCase {
    const char* name;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.name;
}

const auto kSignalName = [](const auto& param) { return std::string(param.param.name); };

// Under a board's shell with job control, which runs the door in a process group of its own: the
// stop signals of job control never stop it, so it cannot outlive its caller stopped.
class E2eJobControlSignals : public ::testing::TestWithParam<SignalCase> {};

// The door among the children of the shell that runs it.
std::optional<pid_t> DoorUnder(pid_t shell) {
    for (const ProcessStat& process : AllProcesses()) {
        if (process.parent == shell && process.name == "quivex") {
            return process.pid;
        }
    }
    return std::nullopt;
}

TEST_P(E2eJobControlSignals, NeverStopTheDoor) {
    TempBoard board;
    CallerLine caller;
    board.WriteStandardConfig("10");
    board.WriteDropFile({});
    board.WriteUsers({});
    PtySession session({.folder = board.Folder(),
                        .args = {"-c", std::string("set -m; ") + QUIVEX_BINARY},
                        .environment = {{"QUIVEX_COM1", caller.DevicePath()}},
                        .program = "/bin/sh"});
    ASSERT_TRUE(caller.WaitFor(kLongPrompt)) << "caller got: " << caller.Received();
    const std::optional<pid_t> door = DoorUnder(session.Pid());
    ASSERT_TRUE(door.has_value());
    const std::optional<ProcessStat> stat = ReadProcessStat(*door);
    ASSERT_TRUE(stat.has_value());
    ASSERT_NE(stat->group, session.Pid()) << "the door runs in a process group of its own";

    ASSERT_EQ(kill(*door, GetParam().signal), 0);
    caller.Type("q\r");
    EXPECT_TRUE(caller.WaitFor(kQuitFarewell)) << "caller got: " << caller.Received();
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0)) << session.Dump();
}

INSTANTIATE_TEST_SUITE_P(Signals, E2eJobControlSignals,
                         ::testing::Values(SignalCase{"Tstp", SIGTSTP}, SignalCase{"Ttin", SIGTTIN},
                                           SignalCase{"Ttou", SIGTTOU}),
                         kSignalName);

// A board that starts the door from a thread that keeps its signals blocked passes them on
// blocked. The door takes them up all the same once its handlers are in place, so that one sent
// at once, before the program is even loaded, ends the call as a later one does: silently, with
// exit code 0, however early it came.
class E2eSignalAtTheStart : public ::testing::TestWithParam<SignalCase> {};

TEST_P(E2eSignalAtTheStart, EndsTheDoorWellEveryTime) {
    constexpr int kRuns = 40;
    for (int run = 0; run < kRuns; ++run) {
        TempBoard board;
        CallerLine caller;
        board.WriteStandardConfig("10");
        board.WriteDropFile({});
        board.WriteUsers({});
        const std::filesystem::path log = board.Folder() / "QUIVEX.LOG";
        PtySession session(
            {.folder = board.Folder(),
             .environment = {{"QUIVEX_COM1", caller.DevicePath()}, {"QUIVEX_LOG", log.string()}},
             .blocked = {GetParam().signal}});
        session.Signal(GetParam().signal);
        ASSERT_EQ(session.WaitForExit(), ExitStatus::Exited(0)) << "run " << run << "\n"
                                                                << session.Dump();
        const std::string ended = ReadWhole(log).value_or("");
        ASSERT_TRUE(ended.ends_with(" end signal\n")) << "run " << run << ": " << ended;
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, E2eSignalAtTheStart,
                         ::testing::Values(SignalCase{"Hup", SIGHUP}, SignalCase{"Term", SIGTERM}),
                         kSignalName);

}  // namespace
}  // namespace quivex::testing
