#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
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
    // How the sysop's next row begins (FOLDER the board's folder): the reason, the folder
    // searched; none for a stop that needs no more.
    const char* sysopNote;
};
void PrintTo(const StartUpStop& stop, std::ostream* out) {
    *out << stop.name;
}

void SevenConfigFields(TempBoard& board) {
    const std::string folder = board.Folder().string();
    board.WriteConfig({folder, folder, "10", "N", "0", "0", "\x1b[37m"});
}

// A file of holes (NUL bytes) as large as a disk allows, where the board's text file should be.
void HugeFile(TempBoard& board, const char* name) {
    board.WriteFile(name, "");
    std::filesystem::resize_file(board.Folder() / name, std::uintmax_t{4} << 30);
}

void HugeConfigFile(TempBoard& board) {
    HugeFile(board, "QUIVEX.CFG");
}

void HugeDropFile(TempBoard& board) {
    board.WriteStandardConfig();
    HugeFile(board, "TRIBBS.SYS");
}

void ConfigFolder(TempBoard& board) {
    std::filesystem::create_directory(board.Folder() / "QUIVEX.CFG");
}

void DropFileFifo(TempBoard& board) {
    board.WriteStandardConfig();
    ASSERT_EQ(mkfifo((board.Folder() / "TRIBBS.SYS").c_str(), 0600), 0);
}

const StartUpStop kStops[] = {
    {"SevenConfigFields", SevenConfigFields, "/L", "Error! Exiting program!", true, "error: "},
    {"NoConfigFile", NoConfigFile, "/L", "I can not find the QUIVEX.CFG, Configuration file!",
     false, ""},
    {"NoDropFile", NoDropFile, "", kNoDropFile, false, "(searched FOLDER)"},
    {"SeventeenLineDropFile", SeventeenLineDropFile, "", "Error! Exiting program!", true,
     "error: "},
    // Read no further than the first 64 KiB of a line, and nothing but ordinary files.
    {"HugeConfigFile", HugeConfigFile, "/L", "Error! Exiting program!", true, "error: "},
    {"HugeDropFile", HugeDropFile, "", "Error! Exiting program!", true, "error: "},
    {"ConfigFolder", ConfigFolder, "/L", "Error! Exiting program!", true, "error: "},
    // Of the drop files a folder may hold, only ordinary files are the board's.
    {"DropFileFifo", DropFileFifo, "", kNoDropFile, false, "(searched FOLDER)"},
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
    const std::string note =
        std::regex_replace(stop.sysopNote, std::regex("FOLDER"), board.Folder().string());
    EXPECT_TRUE(screen.RowText(2).starts_with(note)) << session.Dump();
    EXPECT_EQ(screen.RowText(2).empty(), note.empty()) << session.Dump();
    EXPECT_TRUE(SameSettings(session.SettingsBefore(), session.SettingsNow()));
}

INSTANTIATE_TEST_SUITE_P(, E2eStartUpStop, ::testing::ValuesIn(kStops),
                         [](const ::testing::TestParamInfo<StartUpStop>& stop) {
                             return std::string(stop.param.name);
                         });

struct StopReason {
    const char* name;
    void (*prepare)(TempBoard& board);
    const char* args;
    const char* dropFileVariable;  // QUIVEX_DROPFILE, a name in the board's folder; or none
    std::string logged;            // the log's end line, after the path of the board's folder
};
void PrintTo(const StopReason& stop, std::ostream* out) {
    *out << stop.name;
}

class E2eStopReason : public ::testing::TestWithParam<StopReason> {};

TEST_P(E2eStopReason, IsInTheLog) {
    TempBoard board;
    GetParam().prepare(board);
    TempBoard logFolder;
    const std::filesystem::path log = logFolder.Folder() / "quivex.log";
    std::vector<std::string> args;
    if (*GetParam().args != '\0') {
        args.emplace_back(GetParam().args);
    }
    std::vector<std::pair<std::string, std::string>> environment = {{"QUIVEX_LOG", log.string()}};
    if (GetParam().dropFileVariable != nullptr) {
        environment.emplace_back("QUIVEX_DROPFILE",
                                 (board.Folder() / GetParam().dropFileVariable).string());
    }
    PtySession session({.folder = board.Folder(), .args = args, .environment = environment});
    EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0)) << session.Dump();

    std::ifstream file(log);
    std::string last;
    for (std::string line; std::getline(file, line);) {
        last = line;
    }
    const std::string logged =
        std::regex_replace(GetParam().logged, std::regex("FOLDER"), board.Folder().string());
    EXPECT_TRUE(last.ends_with(logged)) << last;
    // The sysop's screen gives the reason below the farewell as the log does.
    std::string shown;
    for (int row = 2; row <= TerminalScreen::kRows; ++row) {
        shown += session.Screen().RowText(row);
    }
    EXPECT_TRUE(last.ends_with("end " + shown)) << session.Dump();
}

INSTANTIATE_TEST_SUITE_P(
    , E2eStopReason,
    ::testing::Values(
        StopReason{"HugeConfigFile", HugeConfigFile, "/L", nullptr,
                   "end error: QUIVEX.CFG: a line is longer than 65536 bytes; the file is read "
                   "no further"},
        StopReason{"HugeDropFile", HugeDropFile, "", nullptr,
                   "TRIBBS.SYS line 1: a line is longer than 65536 bytes; the file is read no "
                   "further"},
        StopReason{"ConfigFolder", ConfigFolder, "/L", nullptr,
                   "end error: not an ordinary file: QUIVEX.CFG"},
        StopReason{"DropFileFifoNamedByTheVariable", DropFileFifo, "", "TRIBBS.SYS",
                   "end error: not an ordinary file: FOLDER/TRIBBS.SYS"}),
    [](const ::testing::TestParamInfo<StopReason>& stop) { return std::string(stop.param.name); });

}  // namespace
}  // namespace quivex::testing
