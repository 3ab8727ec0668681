/*
 * Runs the same scripted session over different handovers and compares what the caller receives
 * byte for byte with a reference run on a serial device. Further tables pair a way to prepare the
 * board with an action during the call, and check that the door exits with status 0 and leaves
 * standard error empty, or that its reason for ending shows on the sysop's screen and stays out of
 * the caller's bytes. The board's files are written before the call is created, since creating it
 * starts the door.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/board_call.h"

// The door started as Synchronet, WWIV and telnetd start a native door, on a pseudo-terminal
// that is its standard input, output and error and its controlling terminal, with QUIVEX_COM1=-:
// the caller gets every byte once, exactly what a caller on a serial device gets, and nothing
// ever goes to standard error.

namespace quivex::testing {
namespace {

const std::string kPrompt = kLongPrompt;

void WriteBoard(TempBoard& board, bool ansi) {
    board.WriteStandardConfig("10");
    DropFileValues drop;
    drop.ansi = ansi ? "Y" : "N";
    board.WriteDropFile(drop);
    board.WriteUsers(PagedBoardUsers());
}

// A search, both answers at a page pause, the help, and the quit.
const std::vector<CallerStep> kSession = {
    {"", kPrompt},          {"$bobby\r", kPrompt}, {"#0+\r", kMorePrompt}, {"\r", kPrompt},
    {"#0+\r", kMorePrompt}, {"n\r", kPrompt},      {"h\r", kPrompt},       {"q\r", kQuitFarewell},
};

// What the caller of that session is sent on a serial device, the sysop's screen apart.
std::string SentOnADevice(bool ansi) {
    TempBoard board;
    WriteBoard(board, ansi);
    BoardCall call(board, Handover::kDevice);
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
    // returning a string cannot do. A failed session therefore still hands back what it received,
    // and the test using it checks that.
    EXPECT_TRUE(Play(call.Caller(), kSession));
    EXPECT_EQ(call.WaitForExit(), ExitStatus::Exited(0));
    return call.Caller().Received();
}

class E2eBoardPtyTranscript : public ::testing::TestWithParam<std::tuple<bool, Handover, bool>> {};

TEST_P(E2eBoardPtyTranscript, TheCallerGetsEveryByteOnceAndStandardErrorNothing) {
    const auto [ansi, handover, standardErrorApart] = GetParam();
    const std::string expected = SentOnADevice(ansi);
    // Two transcripts that are both empty or cut short would compare equal, so the reference must
    // first be shown to list Bobby's record.
    ASSERT_NE(expected.find(BobbysLine()), std::string::npos) << "the reference session";
    TempBoard board;
    WriteBoard(board, ansi);
    BoardCall call(board, handover, standardErrorApart);

    ASSERT_TRUE(Play(call.Caller(), kSession));
    // Waiting comes before the comparison because it also reads a separate line to its end; the
    // last step awaits only the start of the farewell, and the board's name may still be to
    // follow.
    ASSERT_EQ(call.WaitForExit(), ExitStatus::Exited(0)) << call.Caller().Dump();

    EXPECT_TRUE(SameBytes(expected, call.Caller().Received()));
    EXPECT_EQ(call.StandardError(), "");
}

// Eight cases; the serial device is left out because it supplies the reference. A full name reads
// AnsiOnTheBoardsPtyStandardErrorApart.
INSTANTIATE_TEST_SUITE_P(
    , E2eBoardPtyTranscript,
    ::testing::Combine(::testing::Bool(),
                       ::testing::Values(Handover::kStandardIo, Handover::kBoardPty),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<bool, Handover, bool>>& param) {
        return std::string(std::get<0>(param.param) ? "Ansi" : "Plain") +
               NameOf(std::get<1>(param.param)) +
               (std::get<2>(param.param) ? "StandardErrorApart" : "");
    });

TEST(E2eBoardPty, TheDoorGivesTheCallersTerminalBackAsItFoundIt) {
    TempBoard board;
    WriteBoard(board, true);
    PtySession door({.folder = board.Folder(),
                     .environment = {{"QUIVEX_COM1", "-"}},
                     .charset = Charset::kCp437});

    ASSERT_TRUE(Play(door, kSession));
    ASSERT_EQ(door.WaitForExit(), ExitStatus::Exited(0)) << door.Dump();

    EXPECT_TRUE(SameSettings(door.SettingsBefore(), door.SettingsNow()));
    EXPECT_TRUE(ShowsFarewellLine(door.Screen(), door.Screen().RowWith(kQuitFarewell),
                                  std::string(kQuitFarewell) + "Test Board"));
}

// ---------------------------------------------------------------------------------------------
// Every way the door can end, each with standard error on a pipe of its own.

struct DoorEnd {
    const char* name;
    // Runs before the door starts, so it can only shape the files.
    void (*prepare)(TempBoard& board);
    // Runs once the door has been started, which may already have ended by itself.
    void (*act)(BoardCall& call);
};
void PrintTo(const DoorEnd& end, std::ostream* out) {
    *out << end.name;
}

void AnsiBoard(TempBoard& board) {
    WriteBoard(board, true);
}

void NoTimeLeft(TempBoard& board) {
    WriteBoard(board, true);
    // Written over the drop file from WriteBoard, with every other value back at the
    // DropFileValues default, ansi included.
    DropFileValues drop;
    drop.minutesLeft = "-1";
    board.WriteDropFile(drop);
}

// The time warnings go out from the start.
void InTheWarningWindow(TempBoard& board) {
    WriteBoard(board, true);
    DropFileValues drop;
    drop.minutesLeft = "5";
    board.WriteDropFile(drop);
}

void PortWithoutIrq(TempBoard& board) {
    WriteBoard(board, true);
    const std::string folder = board.Folder().string();
    board.WriteConfig({folder, folder, "10", "N", "744", "0"});
}

// A record whose texts have no end: the first search ends the door with its error farewell.
void RecordWithoutNul(TempBoard& board) {
    WriteBoard(board, true);
    // Exactly one record, every byte an 'A', so no field holds a zero byte.
    board.WriteFile("MWORK/USERS.DAT", std::string(kRecordSize, 'A'));
}

void Nothing(BoardCall&) {}

void WaitForPrompt(BoardCall& call) {
    ASSERT_TRUE(call.Caller().WaitFor(kPrompt)) << call.Caller().Dump();
}

void Quit(BoardCall& call) {
    ASSERT_TRUE(Play(call.Caller(), kSession));
}

void HangUpAtThePrompt(BoardCall& call) {
    WaitForPrompt(call);
    call.HangUp();
}

void HangUpAtThePagePause(BoardCall& call) {
    // Leaves the pause unanswered, so the hang-up meets the door waiting there and not at the
    // prompt.
    ASSERT_TRUE(Play(call.Caller(), {{"", kPrompt}, {"#0+\r", kMorePrompt}}));
    call.HangUp();
}

void Sighup(BoardCall& call) {
    WaitForPrompt(call);
    call.Signal(SIGHUP);
}

void Sigterm(BoardCall& call) {
    WaitForPrompt(call);
    call.Signal(SIGTERM);
}

void Search(BoardCall& call) {
    ASSERT_TRUE(Play(call.Caller(), {{"", kPrompt}, {"smith\r", "Error! Exiting program!"}}));
}

// Rows that act with Nothing expect the door to end by itself. The names become part of the test
// names, so they must be unique and hold only letters and digits.
const DoorEnd kDoorEnds[] = {
    {"Quit", AnsiBoard, Quit},
    {"CallerHangsUpAtThePrompt", AnsiBoard, HangUpAtThePrompt},
    {"CallerHangsUpAtThePagePause", AnsiBoard, HangUpAtThePagePause},
    {"BoardSendsSighup", AnsiBoard, Sighup},
    {"BoardSendsSigterm", AnsiBoard, Sigterm},
    {"QuitInTheWarningWindow", InTheWarningWindow, Quit},
    {"NoTimeLeft", NoTimeLeft, Nothing},
    {"NoConfigFile", NoConfigFile, Nothing},
    {"NoDropFile", NoDropFile, Nothing},
    {"SeventeenLineDropFile", SeventeenLineDropFile, Nothing},
    {"PortWithoutIrq", PortWithoutIrq, Nothing},
    {"RecordWithoutNul", RecordWithoutNul, Search},
};

class E2eBoardPtyStandardError : public ::testing::TestWithParam<std::tuple<DoorEnd, Handover>> {};

TEST_P(E2eBoardPtyStandardError, NothingIsWrittenToItOnAnyWayOut) {
    const auto& [end, handover] = GetParam();
    TempBoard board;
    end.prepare(board);
    BoardCall call(board, handover, true);

    // A failed ASSERT inside act returns only from that helper; this wrapper is what stops the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(end.act(call));

    // Signals are held to the same result: the door must exit with 0 itself, not be killed by
    // SIGHUP or SIGTERM.
    EXPECT_EQ(call.WaitForExit(), ExitStatus::Exited(0)) << call.Caller().Dump();
    EXPECT_EQ(call.StandardError(), "");
}

INSTANTIATE_TEST_SUITE_P(, E2eBoardPtyStandardError,
                         ::testing::Combine(::testing::ValuesIn(kDoorEnds),
                                            ::testing::Values(Handover::kDevice,
                                                              Handover::kStandardIo,
                                                              Handover::kBoardPty)),
                         [](const ::testing::TestParamInfo<std::tuple<DoorEnd, Handover>>& param) {
                             return std::string(std::get<0>(param.param).name) +
                                    NameOf(std::get<1>(param.param));
                         });

// Why the door ended is the sysop's to read: the caller's bytes stay the farewell alone.
struct SysopNote {
    const char* name;
    void (*prepare)(TempBoard& board);
    void (*act)(BoardCall& call);
    std::string note;  // how the sysop's row begins; FOLDER the board's folder
};
void PrintTo(const SysopNote& note, std::ostream* out) {
    *out << note.name;
}

class E2eSysopNote : public ::testing::TestWithParam<std::tuple<SysopNote, Handover>> {};

TEST_P(E2eSysopNote, IsShownToTheSysopAndNeverSentToTheCaller) {
    const auto& [end, handover] = GetParam();
    TempBoard board;
    end.prepare(board);
    BoardCall call(board, handover);

    ASSERT_NO_FATAL_FAILURE(end.act(call));

    EXPECT_EQ(call.WaitForExit(), ExitStatus::Exited(0)) << call.Caller().Dump();
    // The temporary folder's name is known only at run time, so the placeholder is filled in here.
    const std::string note =
        std::regex_replace(end.note, std::regex("FOLDER"), board.Folder().string());
    ASSERT_NE(call.Sysop(), nullptr);
    const TerminalScreen& screen = call.Sysop()->Screen();
    bool shown = false;
    // Rows count from 1. The note may stand on any of them and may be followed by more text.
    for (int row = 1; row <= TerminalScreen::kRows; ++row) {
        shown = shown || screen.RowText(row).starts_with(note);
    }
    EXPECT_TRUE(shown) << call.Sysop()->Dump();
    const std::string& sent = call.Caller().Received();
    // Six characters are enough and stop short of the placeholder: "(searched FOLDER)" is looked
    // for as "(searc", "error: " as "error:".
    EXPECT_EQ(sent.find(end.note.substr(0, 6)), std::string::npos) << sent;
    EXPECT_EQ(sent.find(board.Folder().string()), std::string::npos) << sent;
}

// The board's pseudo-terminal is left out, since there the terminal is the caller's own.
INSTANTIATE_TEST_SUITE_P(
    , E2eSysopNote,
    ::testing::Combine(
        ::testing::Values(SysopNote{"ErrorExitDuringASearch", RecordWithoutNul, Search, "error: "},
                          SysopNote{"NoDropFile", NoDropFile, Nothing, "(searched FOLDER)"}),
        ::testing::Values(Handover::kDevice, Handover::kStandardIo)),
    [](const ::testing::TestParamInfo<std::tuple<SysopNote, Handover>>& param) {
        return std::string(std::get<0>(param.param).name) + NameOf(std::get<1>(param.param));
    });

}  // namespace
}  // namespace quivex::testing
