#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/process_table.h"
#include "tests/support/pty_harness.h"

// The real program under a board's shell with job control, which runs the door in a process
// group of its own: the stop signals of job control never stop it, so it cannot outlive its
// caller stopped.
namespace quivex::testing {
namespace {

struct JobSignalCase {
    const char* name;
    int signal;
};

void PrintTo(const JobSignalCase& c, std::ostream* out) {
    *out << c.name;
}

class E2eJobControlSignals : public ::testing::TestWithParam<JobSignalCase> {};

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
                         ::testing::Values(JobSignalCase{"Tstp", SIGTSTP},
                                           JobSignalCase{"Ttin", SIGTTIN},
                                           JobSignalCase{"Ttou", SIGTTOU}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace quivex::testing
