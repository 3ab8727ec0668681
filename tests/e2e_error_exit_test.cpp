#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pty_harness.h"

namespace quivex::testing {
namespace {

constexpr int kMagenta = 5;

// How the board is laid out before the program is started in it, and what the sysop then sees.
struct StartUpStop {
    const char* name;
    void (*prepare)(TempBoard& board);
    const char* args;
    const char* message;
    bool isFarewell;  // shown as the magenta farewell line of 76 columns
};
void PrintTo(const StartUpStop& stop, std::ostream* out) {
    *out << stop.name;
}

void SevenConfigFields(TempBoard& board) {
    const std::string folder = board.Folder().string();
    board.WriteConfig({folder, folder, "10", "N", "0", "0", "\x1b[37m"});
}

const StartUpStop kStops[] = {
    {"SevenConfigFields", SevenConfigFields, "/L", "Error! Exiting program!", true},
    {"NoConfigFile", NoConfigFile, "/L", "I can not find the QUIVEX.CFG, Configuration file!",
     false},
    {"NoDropFile", NoDropFile, "", kNoDropFile, false},
    {"SeventeenLineDropFile", SeventeenLineDropFile, "", "Error! Exiting program!", true},
};

class E2eStartUpStop : public ::testing::TestWithParam<StartUpStop> {};

TEST_P(E2eStartUpStop, ShowsItsMessageExitsZeroAndLeavesTheTerminalAsItWas) {
    const StartUpStop& stop = GetParam();
    TempBoard board;
    stop.prepare(board);
    std::vector<std::string> args;
    if (*stop.args != '\0') {
        args.emplace_back(stop.args);
    }
    PtySession session({.folder = board.Folder(), .args = args});

    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0)) << session.Dump();
    const TerminalScreen& screen = session.Screen();
    EXPECT_EQ(screen.RowText(1), stop.message) << session.Dump();
    if (stop.isFarewell) {
        EXPECT_TRUE(ShowsFarewellLine(screen, 1, stop.message));
    } else {
        EXPECT_EQ(screen.CellsInColour(kMagenta), 0) << "no farewell line\n" << session.Dump();
    }
    EXPECT_EQ(screen.RowText(2), "") << session.Dump();
    EXPECT_TRUE(SameSettings(session.SettingsBefore(), session.SettingsNow()));
}

INSTANTIATE_TEST_SUITE_P(, E2eStartUpStop, ::testing::ValuesIn(kStops),
                         [](const ::testing::TestParamInfo<StartUpStop>& stop) {
                             return std::string(stop.param.name);
                         });

}  // namespace
}  // namespace quivex::testing
