#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/pty_harness.h"

// The real program scanning a users file of many gigabytes (sparse, so it costs no disk) for a
// caller whose call ends mid-scan: the board's signal or the caller's hang-up ends the door
// within a second, silently, however much of the file is still to read.
namespace quivex::testing {
namespace {

using Clock = std::chrono::steady_clock;

// 32 GiB of blank records: a scan of it takes far longer than the waits below.
constexpr std::uintmax_t kUsersFileBytes = std::uintmax_t{32} << 30;

enum class Ending { kSigterm, kSighup, kHangUp };

struct EndingCase {
    const char* name;
    Ending ending;
};

void PrintTo(const EndingCase& c, std::ostream* out) {
    *out << c.name;
}

class E2eHugeUsersFile : public ::testing::TestWithParam<EndingCase> {};

TEST_P(E2eHugeUsersFile, TheCallsEndStopsTheScanWithinASecond) {
    TempBoard board;
    CallerLine caller;
    board.WriteStandardConfig("10");
    board.WriteDropFile({});
    board.WriteFile("MWORK/USERS.DAT", "");
    std::filesystem::resize_file(board.Folder() / "MWORK" / "USERS.DAT", kUsersFileBytes);
    PtySession session(
        {.folder = board.Folder(), .environment = {{"QUIVEX_COM1", caller.DevicePath()}}});
    ASSERT_TRUE(caller.WaitFor(kLongPrompt)) << "caller got: " << caller.Received();
    caller.Type("smith\r");
    ASSERT_TRUE(caller.WaitFor(kColumnHeader)) << "caller got: " << caller.Received();
    // Well into the scan.
    caller.StaysQuiet(Millis(300));

    const auto ending = Clock::now();
    switch (GetParam().ending) {
        case Ending::kSigterm:
            session.Signal(SIGTERM);
            break;
        case Ending::kSighup:
            session.Signal(SIGHUP);
            break;
        case Ending::kHangUp:
            caller.HangUp();
            break;
    }
    const ExitStatus status = session.WaitForExit(Millis(3000));
    const auto took = Clock::now() - ending;
    EXPECT_EQ(status, ExitStatus::Exited(0)) << session.Dump();
    EXPECT_LT(took, std::chrono::seconds(1))
        << std::chrono::duration_cast<Millis>(took).count() << " ms";
    EXPECT_FALSE(session.Screen().Shows("Returning to")) << session.Dump();
}

INSTANTIATE_TEST_SUITE_P(Endings, E2eHugeUsersFile,
                         ::testing::Values(EndingCase{"Sigterm", Ending::kSigterm},
                                           EndingCase{"Sighup", Ending::kSighup},
                                           EndingCase{"CallerHangsUp", Ending::kHangUp}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace quivex::testing
