// quivex-users check: what the door would find in its folder, told in plain lines, with nothing
// written.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/users_tool.h"

namespace quivex::testing {
namespace {

namespace fs = std::filesystem;

// Lays out a board folder per case, runs the check on it, and compares the exit code, the printed
// text and the folder before and after. Each row pairs a layout function with the log setting and
// the expected lines, and one test body serves all rows. The folder's path is known just at run
// time, so rows write FOLDER and the test puts the path in. This helper gives the complete board
// from which some rows then break one thing.
void GoodBoard(TempBoard& board) {
    board.WriteStandardConfig();
    board.WriteDropFile({.securityLevel = "30", .minutesLeft = "45"});
    // A hex escape takes in every hex digit that follows it, so the letter after \x81 must not be
    // 0-9 or A-F; L and R end it.
    board.WriteUsers({{"JON SMITH", "SMITTY"}, {"GRETA M\x81LLER", "GRETEL", "Z\x81RICH"}});
}

struct Folder {
    const char* label;
    std::function<void(TempBoard&)> lay;
    std::string log;  // QUIVEX_LOG, "" for none; FOLDER stands for the board's folder
    int exitCode;
    std::vector<std::string> says;  // lines, or the start of lines, of what it prints
};

class CheckTest : public UsersToolTest, public ::testing::WithParamInterface<Folder> {
protected:
    // Every file under the folder with its bytes, to show that nothing was written or made.
    std::map<std::string, std::string> Everything() const {
        std::map<std::string, std::string> files;
        // The iteration order is unspecified; keying a map by path makes two snapshots comparable.
        // Folders get a marker, so a newly made empty folder shows up too.
        for (const auto& entry : fs::recursive_directory_iterator(folder.Folder())) {
            files[entry.path().string()] =
                entry.is_regular_file() ? ContentsOf(entry.path()) : "(folder)";
        }
        return files;
    }
};

TEST_P(CheckTest, TellsWhatIsRightAndWrongAndWritesNothing) {
    GetParam().lay(folder);
    const std::string base = folder.Folder().string();
    std::string log = GetParam().log;
    // An empty log has no FOLDER and stays empty, which later leaves QUIVEX_LOG out of the
    // command. The 6 is the length of the placeholder.
    if (const std::size_t at = log.find("FOLDER"); at != std::string::npos) {
        log.replace(at, 6, base);
    }
    const auto before = Everything();

    const ToolRun run = Tool("check", log.empty() ? "" : "QUIVEX_LOG='" + log + "'");

    EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.output;
    for (std::string line : GetParam().says) {
        // One expected line can name the folder more than once, as the QUIVEX.CFG line does, so
        // this repeats until no placeholder is left.
        for (std::size_t at; (at = line.find("FOLDER")) != std::string::npos;) {
            line.replace(at, 6, base);
        }
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\nin\n" << run.output;
    }
    // GoodBoard lays no log, so a check that left one behind while finding out whether it can be
    // written would fail here.
    EXPECT_EQ(Everything(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, CheckTest,
    ::testing::Values(
        Folder{"AGoodBoard",
               GoodBoard,
               "FOLDER/quivex.log",
               0,
               {"right: QUIVEX.CFG: the board's folder \"FOLDER\", the drop files' folder "
                "\"FOLDER\", level searches from level 10\n",
                "right: the drop file FOLDER/TRIBBS.SYS (TRIBBS.SYS): caller \"JOHN CALLER\", "
                "alias \"\", level 30, 45 minutes left, ANSI, no node, board \"Test Board\"; "
                "remote, COM1 "
                "at 38400 baud",
                "right: the users file FOLDER/MWORK/USERS.DAT holds 2 records\n",
                "right: the log FOLDER/quivex.log can be written\n"}},
        Folder{"NoConfigurationFile",
               [](TempBoard&) {},
               "",
               1,
               {"wrong: QUIVEX.CFG is not in this folder; the door stops with \"I can not find "
                "the QUIVEX.CFG, Configuration file!\"\n",
                "right: no log: QUIVEX_LOG is not set\n"}},
        Folder{"NoDropFileNorUsersFile",
               [](TempBoard& board) { board.WriteStandardConfig(); },
               "",
               1,
               {"wrong: no drop file: the door stops with \"I can't find",
                "right: no users file FOLDER/MWORK/USERS.DAT yet"}},
        Folder{"ABrokenDropFile",
               [](TempBoard& board) {
                   GoodBoard(board);
                   // Written after GoodBoard so that it replaces the good drop file with one that
                   // ends after two lines.
                   board.WriteFile("TRIBBS.SYS", "1\r\nJOHN CALLER\r\n");
               },
               "",
               1,
               {"wrong: the drop file FOLDER/TRIBBS.SYS: ", "Error! Exiting program!"}},
        Folder{"ARecordWithoutItsNul",
               [](TempBoard& board) {
                   GoodBoard(board);
                   // 256 bytes make exactly one record, so the size is right and the missing NUL
                   // is what remains to complain about.
                   board.WriteFile("MWORK/USERS.DAT", std::string(256, 'x'));
               },
               "",
               1,
               {"wrong: the users file FOLDER/MWORK/USERS.DAT, record 1: the name field has no "
                "NUL byte to end it"}},
        Folder{"ALogThatCannotBeMade",
               GoodBoard,
               "FOLDER/no/such/folder/quivex.log",
               1,
               {"wrong: the log FOLDER/no/such/folder/quivex.log cannot be made"}}),
    [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace quivex::testing
