#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/board_call.h"
#include "tests/support/board_samples.h"
#include "tests/support/pty_harness.h"
#include "tests/support/telnet_wire.h"
#include "text/cp437.h"

// The real program under each of today's boards: the drop file as that board writes it, the
// caller handed over as that board hands a native door its caller, and what reaches the caller
// the same as under a TRIBBS.SYS with the same values on a serial line.

namespace quivex::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kMagenta = 5;

// How the board hands the door its caller.
enum class HandOver {
    kBoardPty,    // a pseudo-terminal that is the door's standard I/O and controlling terminal
    kTcpSocket,   // an inherited TCP connection, with /dev/null on standard I/O
    kUnixSocket,  // an inherited AF_UNIX socket, with /dev/null on standard I/O
};

// What a TRIBBS.SYS gives the same session.
struct CallerValues {
    std::string level;
    bool ansi = true;
    std::string minutes;
    std::string board;  // the name the farewell gives
};

struct BoardCase {
    const char* name;
    std::string file;         // the drop file's path in the board's folder, as the board names it
    std::string dropFolder;   // QUIVEX.CFG's drop folder below the board's; unused with byVariable
    bool byVariable = false;  // QUIVEX_DROPFILE names the file
    std::string sample;       // the drop file, one of the board samples
    HandOver handOver = HandOver::kBoardPty;  // a socket's number goes on DOOR32.SYS line 2
    std::string boardVariable;                // QUIVEX_BOARD, or empty for none
    std::string telnet;                       // QUIVEX_TELNET, or empty for none
    bool speaksTelnet = false;  // the door speaks telnet with the caller on the socket
    std::string enter;          // what the caller's Enter key reaches the door as
    CallerValues values;
};
void PrintTo(const BoardCase& board, std::ostream* out) {
    *out << board.name;
}

// The drop file's bytes, with the socket the door is handed on DOOR32.SYS line 2.
std::string DropFileOf(const BoardCase& row, int handle) {
    const std::string text = BoardSample(row.sample);
    return row.handOver == HandOver::kBoardPty
               ? text
               : TextOf(WithLine(LinesOf(text), 2, std::to_string(handle)));
}

const CallerValues kSynchronetCaller{"50", true, "59", "Quivex Test Board"};
const CallerValues kSynchronetSocketCaller{"50", false, "59", "Quivex Test Board"};

const std::vector<BoardCase> kBoards = {
    {.name = "SynchronetStandardIo",
     .file = "DOOR32.SYS",
     .sample = "synchronet/DOOR32.SYS",
     .boardVariable = kSynchronetCaller.board,
     .enter = "\r",
     .values = kSynchronetCaller},
    // The passthru socket: the board has taken the telnet commands out of what it relays, so the
    // door leaves telnet alone.
    {.name = "SynchronetSocket",
     .file = "DOOR32.SYS",
     .sample = "synchronet/socket/DOOR32.SYS",
     .handOver = HandOver::kTcpSocket,
     .boardVariable = kSynchronetCaller.board,
     .enter = "\r",
     .values = kSynchronetSocketCaller},
    // As a sysop may set it, since the board has filtered the caller's telnet already.
    {.name = "SynchronetSocketTelnetOff",
     .file = "DOOR32.SYS",
     .sample = "synchronet/socket/DOOR32.SYS",
     .handOver = HandOver::kTcpSocket,
     .boardVariable = kSynchronetCaller.board,
     .telnet = "off",
     .enter = "\r",
     .values = kSynchronetSocketCaller},
    // A sysop's setting wins over the board's own telnet.
    {.name = "SynchronetSocketTelnetOn",
     .file = "DOOR32.SYS",
     .sample = "synchronet/socket/DOOR32.SYS",
     .handOver = HandOver::kTcpSocket,
     .boardVariable = kSynchronetCaller.board,
     .telnet = "on",
     .speaksTelnet = true,
     .enter = "\r",
     .values = kSynchronetSocketCaller},
    {.name = "SynchronetTribbsSys",
     .file = "TRIBBS.SYS",
     .sample = "synchronet/TRIBBS.SYS",
     .enter = "\r",
     .values = kSynchronetCaller},
    // The raw client socket: comm type 0 all the same, and the minutes written as seconds.
    {.name = "WwivDefaultSocket",
     .file = "door32.sys",
     .sample = "wwiv/door32.sys",
     .handOver = HandOver::kTcpSocket,
     .boardVariable = "Lakeside WWIV",
     .speaksTelnet = true,
     .enter = std::string("\r\0", 2),
     .values = {"30", true, "59", "Lakeside WWIV"}},
    // WWIV writes every drop file for every door; CHAIN.TXT ends line 20 alone with CR LF.
    {.name = "WwivStandardIo",
     .file = "chain.txt",
     .byVariable = true,
     .sample = "wwiv/chain.txt",
     .enter = "\r",
     .values = {"30", true, "59", "Quivex Test Board"}},
    {.name = "EnigmaStandardIo",
     .file = "drop/node1/door32.sys",
     .dropFolder = "drop/node1",
     .sample = "enigma/door32.sys",
     .enter = "\r",
     .values = {"30", true, "546", "Quivex Test Board"}},
    // Mystic's line 2 is 0 on Unix: the door's standard input, its pseudo-terminal.
    {.name = "MysticDoor32",
     .file = "door32.sys",
     .sample = "mystic/door32.sys",
     .boardVariable = "Mystic Falls",
     .enter = "\r",
     .values = {"20", true, "45", "Mystic Falls"}},
    {.name = "MysticDorinfo",
     .file = "DORINFO1.DEF",
     .sample = "mystic/DORINFO1.DEF",
     .enter = "\r",
     .values = {"20", true, "45", "Quivex Test Board"}},
    // Maximus NG writes 31 lines of DOOR.SYS; on Unix line 1 is the caller's descriptor.
    {.name = "MaximusXternRun",
     .file = "node01/DOOR.SYS",
     .dropFolder = "node01",
     .sample = "maximus/Door.Sys",
     .boardVariable = "Maximus Harbour",
     .enter = "\r",
     .values = {"30", false, "60", "Maximus Harbour"}},
    {.name = "MaximusDoor32",
     .file = "node01/door32.sys",
     .dropFolder = "node01",
     .sample = "maximus/door32.sys",
     .handOver = HandOver::kUnixSocket,
     .speaksTelnet = true,
     .enter = "\r\n",
     .values = {"30", true, "60", "Quivex Test Board"}},
};

const BoardCase& BoardNamed(std::string_view name) {
    for (const BoardCase& board : kBoards) {
        if (board.name == name) {
            return board;
        }
    }
    throw std::invalid_argument("no board " + std::string(name));
}

std::vector<CallerStep> SearchPageAndQuit(const std::string& enter) {
    return WithEnter(
        {{"", kLongPrompt}, {"#0+\r", kMorePrompt}, {"y\r", kLongPrompt}, {"q\r", kQuitFarewell}},
        enter);
}

// What the caller is sent in a TRIBBS.SYS session on a serial line, with the same values.
std::string TribbsSysTranscript(const CallerValues& values, const std::vector<TestUser>& users,
                                const std::vector<CallerStep>& steps) {
    TempBoard board;
    DropFileValues drop;
    drop.securityLevel = values.level;
    drop.ansi = values.ansi ? "Y" : "N";
    drop.minutesLeft = values.minutes;
    drop.boardName = values.board;
    board.WriteStandardConfig("10");
    board.WriteDropFile(drop);
    board.WriteUsers(users);
    BoardCall call(board, Handover::kDevice);
    EXPECT_TRUE(Play(call.Caller(), steps)) << "the TRIBBS.SYS session";
    EXPECT_EQ(call.WaitForExit(), ExitStatus::Exited(0)) << "the TRIBBS.SYS session";
    return call.Caller().Received();
}

using Environment = std::vector<std::pair<std::string, std::string>>;

// Where a socket session's standard output and error go.
enum class SysopScreen {
    kNone,        // /dev/null, as Synchronet gives a socket door
    kOnTerminal,  // the door's terminal, for the test to watch
    // The door's terminal on standard input too, as Maximus NG's door32 mode and WWIV's socket
    // chain under a wwivd started from a terminal leave it: a terminal that is not the caller's.
    kTerminalOnStandardInput,
};

// The door started under a board: its configuration, drop file and users written as the board
// has them, and the caller handed over as the board hands it. The caller's side is the board's
// pseudo-terminal or the caller's end of the socket.
class BoardSession {
public:
    BoardSession(const BoardCase& row, const std::vector<TestUser>& users,
                 const Environment& extra = {}, SysopScreen screen = SysopScreen::kNone) {
        if (row.handOver != HandOver::kBoardPty) {
            socket_ = std::make_unique<CallerSocket>(row.handOver == HandOver::kTcpSocket
                                                         ? SocketKind::kLoopbackTcp
                                                         : SocketKind::kUnixPair);
            handle_ = socket_->DoorEnd();
        }
        telnet_ = row.speaksTelnet;
        WriteTheBoard(row, users);
        door_ = std::make_unique<PtySession>(LaunchOf(row, extra, screen));
        if (socket_) {
            socket_->DoorEndHandedOver();
        }
    }

    const TempBoard& Board() const { return board_; }
    // The socket the door was handed; -1 for a board's pseudo-terminal.
    int Handle() const { return handle_; }
    PtySession& Door() { return *door_; }
    CallerSocket& Socket() { return *socket_; }
    // Whether the door speaks telnet to the caller: on a socket, unless it was turned off.
    bool Telnet() const { return telnet_; }

    // The caller's end: the socket, or the board's pseudo-terminal.
    StreamEnd& Caller() { return socket_ ? static_cast<StreamEnd&>(*socket_) : *door_; }
    // Once the door has ended.
    const std::string& ReceivedToEnd() {
        return socket_ ? socket_->ReceivedToEnd() : door_->Output();
    }

private:
    void WriteTheBoard(const BoardCase& row, const std::vector<TestUser>& users) {
        board_.WriteConfig(
            {board_.Folder().string(), (board_.Folder() / row.dropFolder).string(), "10"});
        board_.WriteFile(row.file, DropFileOf(row, handle_));
        board_.WriteUsers(users);
    }

    PtySession::Launch LaunchOf(const BoardCase& row, const Environment& extra,
                                SysopScreen screen) const {
        PtySession::Launch launch{.folder = board_.Folder(), .environment = extra};
        if (row.byVariable) {
            launch.environment.emplace_back("QUIVEX_DROPFILE",
                                            (board_.Folder() / row.file).string());
        }
        if (!row.boardVariable.empty()) {
            launch.environment.emplace_back("QUIVEX_BOARD", row.boardVariable);
        }
        if (!row.telnet.empty()) {
            launch.environment.emplace_back("QUIVEX_TELNET", row.telnet);
        }
        if (!socket_) {
            launch.charset = Charset::kCp437;  // the terminal is the caller's
        } else {
            if (screen != SysopScreen::kTerminalOnStandardInput) {
                launch.standardInput = "/dev/null";
            }
            if (screen == SysopScreen::kNone) {
                launch.standardOutput = launch.standardError = "/dev/null";
            }
            launch.handedOver = {handle_};
        }
        return launch;
    }

    TempBoard board_;
    int handle_ = -1;
    bool telnet_ = false;
    std::unique_ptr<CallerSocket> socket_;
    std::unique_ptr<PtySession> door_;
};

// The caller's text, with what telnet carried it in taken out: the door's opening offer and
// nothing else.
::testing::AssertionResult TextAfterTheOffer(const std::string& wire, std::string& text) {
    const TelnetReceived received = TelnetDecoded(wire);
    text = received.text;
    const std::vector<std::string> offer = {kTelnetOffer.substr(0, 3), kTelnetOffer.substr(3)};
    if (!wire.starts_with(kTelnetOffer) || received.commands != offer) {
        return ::testing::AssertionFailure()
               << received.commands.size() << " telnet commands, not the offer alone first";
    }
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------------------------

class E2eBoards : public ::testing::TestWithParam<BoardCase> {};

TEST_P(E2eBoards, ASearchAPagePauseAndQuitReachTheCallerAsUnderTribbsSys) {
    const BoardCase& row = GetParam();
    const std::vector<TestUser> users = TwentyThreeCallers();
    const std::string expected = TribbsSysTranscript(row.values, users, SearchPageAndQuit("\r"));
    ASSERT_NE(expected.find(kQuitFarewell + row.values.board), std::string::npos) << expected;

    BoardSession session(row, users);
    ASSERT_TRUE(Play(session.Caller(), SearchPageAndQuit(row.enter))) << session.Door().Dump();
    ASSERT_EQ(session.Door().WaitForExit(), ExitStatus::Exited(0)) << session.Door().Dump();

    std::string text = session.ReceivedToEnd();
    if (session.Telnet()) {
        EXPECT_TRUE(TextAfterTheOffer(session.ReceivedToEnd(), text));
    }
    EXPECT_TRUE(SameBytes(expected, text));
    if (row.handOver == HandOver::kBoardPty) {
        EXPECT_TRUE(SameSettings(session.Door().SettingsBefore(), session.Door().SettingsNow()))
            << "the board's pseudo-terminal is given back as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(, E2eBoards, ::testing::ValuesIn(kBoards),
                         [](const ::testing::TestParamInfo<BoardCase>& board) {
                             return std::string(board.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// A caller on a raw telnet socket, whose client negotiates while the caller types.

constexpr char kWill = '\xFB';
constexpr char kWont = '\xFC';
constexpr char kDo = '\xFD';
constexpr char kDont = '\xFE';
constexpr char kNaws = '\x1F';
constexpr char kTerminalType = '\x18';

std::string Command(char verb, char option) {
    return {kIac, verb, option};
}

const std::string kTypedAmongNegotiation =
    "j" + Command(kWill, kNaws) +
    Wire("\xFF\xFA\x1F\x00\xFF\xFF\x00\x19\xFF\xF0")  // SB NAWS 255x25 SE, 255 doubled
    + "\xFF\xFF" + "rg" + Command(kDo, '\x01') + Command(kDo, '\x03') +  // the offer taken
    Command(kDo, kTerminalType) + "en" + Wire("\r\0");
const std::string kQueryTyped = "j\xFFrgen";
// What the door answers: it refuses the window size and the terminal type.
const std::vector<std::string> kDoorCommands = {Command(kWill, '\x01'), Command(kWill, '\x03'),
                                                Command(kDont, kNaws),
                                                Command(kWont, kTerminalType)};

std::string DoubledFF(std::string_view text) {
    std::string doubled;
    for (const char byte : text) {
        doubled += byte;
        if (byte == kIac) {
            doubled += kIac;
        }
    }
    return doubled;
}

TEST(E2eTelnetCaller, NegotiationAmongTheKeysIsTakenOutAndA0xFFInANameIsDoubledOnTheWire) {
    const BoardCase& row = BoardNamed("WwivDefaultSocket");  // the raw client socket
    std::vector<TestUser> users = TwentyThreeCallers();
    const TestUser jorgen{"J\xFFRGEN SMITH", "J\xFFRG", "BERLIN", "02-03-26", 40};
    users.push_back(jorgen);
    const std::string expected = TribbsSysTranscript(
        row.values, users,
        {{"", kLongPrompt}, {kQueryTyped + "\r", kLongPrompt}, {"q\r", kQuitFarewell}});
    ASSERT_NE(expected.find(ResultLineOf(jorgen)), std::string::npos) << "the record is listed";

    BoardSession session(row, users);
    ASSERT_TRUE(Play(session.Caller(), {{"", kLongPrompt},
                                        {kTypedAmongNegotiation, kLongPrompt},
                                        {"q" + Wire("\r\0"), kQuitFarewell}}))
        << session.Door().Dump();
    ASSERT_EQ(session.Door().WaitForExit(), ExitStatus::Exited(0)) << session.Door().Dump();

    const std::string& wire = session.ReceivedToEnd();
    const TelnetReceived received = TelnetDecoded(wire);
    EXPECT_TRUE(SameBytes(expected, received.text)) << "the query is what the caller typed";
    EXPECT_EQ(received.commands, kDoorCommands) << "nothing of the caller's negotiation echoed";
    EXPECT_NE(wire.find(DoubledFF(kQueryTyped)), std::string::npos) << "the echo, 0xFF doubled";
    EXPECT_NE(wire.find(DoubledFF(ResultLineOf(jorgen))), std::string::npos)
        << "the listed name, 0xFF doubled";
}

// ---------------------------------------------------------------------------------------------
// The sysop's log.

// The log's lines, each without its time stamp and process id, from the node on; a line
// without them is kept whole, to fail.
std::vector<std::string> LogLines(const fs::path& path) {
    static const std::regex kStamp(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} pid \d+ )");
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(
            std::regex_replace(line, kStamp, "", std::regex_constants::format_first_only));
    }
    return lines;
}

// ---------------------------------------------------------------------------------------------
// The caller hanging up on the socket at the prompt.

struct SocketHangUp {
    const char* name;
    const char* board;
    void (*hangUp)(CallerSocket&);
    bool callerReadsOn;  // the caller still reads after hanging up its half
};
void PrintTo(const SocketHangUp& hangUp, std::ostream* out) {
    *out << hangUp.name;
}

class E2eSocketHangUp : public ::testing::TestWithParam<SocketHangUp> {};

TEST_P(E2eSocketHangUp, EndsWithinASecondWithoutAFarewellAndLogsTheCarrierLost) {
    const SocketHangUp& hangUp = GetParam();
    TempBoard logFolder;
    const fs::path log = logFolder.Folder() / "quivex.log";
    BoardSession session(BoardNamed(hangUp.board), TwentyThreeCallers(),
                         {{"QUIVEX_LOG", log.string()}}, SysopScreen::kOnTerminal);
    PtySession& door = session.Door();
    ASSERT_TRUE(Play(session.Caller(), {{"", kLongPrompt}, {"smi", "smi"}})) << door.Dump();
    ASSERT_TRUE(door.WaitForText(std::string(kLongPrompt) + "smi")) << door.Dump();
    const std::string sentBefore = session.Caller().Received();
    const std::string shownBefore = door.Dump();

    const auto hungUp = Clock::now();
    hangUp.hangUp(session.Socket());
    const ExitStatus status = door.WaitForExit(Millis(2000));
    const auto took = Clock::now() - hungUp;

    EXPECT_LT(took, std::chrono::seconds(1));
    ASSERT_EQ(status, ExitStatus::Exited(0)) << door.Dump();
    EXPECT_EQ(door.Screen().CellsInColour(kMagenta), 0) << "no farewell\n" << door.Dump();
    EXPECT_EQ(door.Dump(), shownBefore) << "nothing more is shown";
    if (hangUp.callerReadsOn) {
        EXPECT_TRUE(SameBytes(sentBefore, session.ReceivedToEnd())) << "nothing more is sent";
    }
    const std::vector<std::string> lines = LogLines(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().ends_with(" end carrier lost")) << lines.back();
}

INSTANTIATE_TEST_SUITE_P(
    , E2eSocketHangUp,
    ::testing::Values(
        SocketHangUp{"TcpClosed", "WwivDefaultSocket", [](CallerSocket& s) { s.HangUp(); }, false},
        SocketHangUp{"TcpReset", "WwivDefaultSocket", [](CallerSocket& s) { s.Reset(); }, false},
        SocketHangUp{"TcpHalfClosed", "WwivDefaultSocket", [](CallerSocket& s) { s.HalfClose(); },
                     true},
        SocketHangUp{"UnixPairClosed", "MaximusDoor32", [](CallerSocket& s) { s.HangUp(); }, false},
        SocketHangUp{"UnixPairHalfClosed", "MaximusDoor32", [](CallerSocket& s) { s.HalfClose(); },
                     true}),
    [](const ::testing::TestParamInfo<SocketHangUp>& hangUp) {
        return std::string(hangUp.param.name);
    });

// ---------------------------------------------------------------------------------------------

TEST(E2eSysopLog, ASocketSessionLogsItsStartTheSearchThePauseAnswerAndTheQuit) {
    const BoardCase& row = BoardNamed("WwivDefaultSocket");
    TempBoard logFolder;
    const fs::path log = logFolder.Folder() / "quivex.log";
    BoardSession session(row, TwentyThreeCallers(), {{"QUIVEX_LOG", log.string()}});
    ASSERT_TRUE(Play(session.Caller(), SearchPageAndQuit(row.enter))) << session.Door().Dump();
    ASSERT_EQ(session.Door().WaitForExit(), ExitStatus::Exited(0)) << session.Door().Dump();

    const std::vector<std::string> lines = LogLines(log);
    ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "node 2 start \"" + (session.Board().Folder() / row.file).string() +
                            "\" (DOOR32.SYS) name \"John Smith\" alias \"JOHNNY\" level " +
                            row.values.level + " time left " + row.values.minutes +
                            " min ansi yes line \"socket " + std::to_string(session.Handle()) +
                            " with telnet\"");
    // The search is logged once its listing ends, the pause within it after it.
    EXPECT_TRUE(std::regex_match(lines[1],
                                 std::regex(R"(node 2 search "#0\+" read 23 listed 22 in \d+ ms)")))
        << lines[1];
    EXPECT_EQ(lines[2], "node 2 pause answered \"y\"");
    EXPECT_EQ(lines[3], "node 2 end quit");
    // Every line names the door's process after its time stamp.
    std::ifstream file(log);
    const std::string pid = " pid " + std::to_string(session.Door().Pid()) + " node 2 ";
    for (std::string line; std::getline(file, line);) {
        EXPECT_EQ(line.find(pid), 19u) << line;
    }
}

// The socket DOOR32.SYS line 2 names is the caller's line whatever standard input is.
TEST(E2eSocketOverATerminal, TheSocketTheDropFileNamesIsTheLine) {
    const BoardCase& row = BoardNamed("MaximusDoor32");
    BoardSession session(row, TwentyThreeCallers(), {}, SysopScreen::kTerminalOnStandardInput);
    ASSERT_TRUE(Play(session.Caller(), SearchPageAndQuit(row.enter))) << session.Door().Dump();
    EXPECT_EQ(session.Door().WaitForExit(), ExitStatus::Exited(0)) << session.Door().Dump();
    EXPECT_TRUE(session.Door().Screen().Shows(kQuitFarewell)) << "the sysop's screen\n"
                                                              << session.Door().Dump();
}

// A caller who types an 8-bit terminal's CSI (0x9B) and other controls cannot reach the sysop's
// terminal through the log: it is UTF-8, each byte over 127 its glyph, each control an escape.
TEST(E2eSysopLog, IsUtf8WithNoControlWhateverTheCallerTypes) {
    const BoardCase& row = BoardNamed("WwivDefaultSocket");
    TempBoard logFolder;
    const fs::path log = logFolder.Folder() / "quivex.log";
    BoardSession session(row, TwentyThreeCallers(), {{"QUIVEX_LOG", log.string()}});
    ASSERT_TRUE(Play(session.Caller(), {{"", kLongPrompt},
                                        {"smi\x9b"
                                         "2J\x82\x90\x9dth\r",
                                         kLongPrompt},
                                        {"q\r", kQuitFarewell}}))
        << session.Door().Dump();
    ASSERT_EQ(session.Door().WaitForExit(), ExitStatus::Exited(0)) << session.Door().Dump();

    std::ifstream file(log, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    EXPECT_TRUE(IsUtf8(bytes));
    for (std::string_view rest = bytes; !rest.empty();) {
        const auto character = FirstUtf8Character(rest);
        ASSERT_TRUE(character);
        EXPECT_FALSE((character->code < 0x20 && character->code != '\n') ||
                     (character->code >= 0x7F && character->code <= 0x9F))
            << "U+" << std::hex << static_cast<unsigned>(character->code);
        rest.remove_prefix(character->length);
    }
    EXPECT_NE(bytes.find("search \"smi¢2JéÉ¥th\""), std::string::npos) << bytes;
}

// ---------------------------------------------------------------------------------------------
// A node's folder that still holds an earlier call's drop file of another kind.

struct LeftBehind {
    const char* name;
    bool tribbsSysNewer;  // else the DOOR32.SYS beside it is
    const char* board;    // the board the newer file names
};
void PrintTo(const LeftBehind& left, std::ostream* out) {
    *out << left.name;
}

class E2eNewestDropFile : public ::testing::TestWithParam<LeftBehind> {};

TEST_P(E2eNewestDropFile, IsReadAndTheLogNamesTheOnePassedOver) {
    TempBoard board;
    const fs::path log = board.Folder() / "quivex.log";
    board.WriteConfig({board.Folder().string(), board.Folder().string(), "10"});
    board.WriteUsers(TwentyThreeCallers());
    board.WriteFile("TRIBBS.SYS", BoardSample("tribbs/TRIBBS.SYS"));
    board.WriteFile("door32.sys", BoardSample("enigma/door32.sys"));
    const fs::path older =
        board.Folder() / (GetParam().tribbsSysNewer ? "door32.sys" : "TRIBBS.SYS");
    const fs::path newer =
        board.Folder() / (GetParam().tribbsSysNewer ? "TRIBBS.SYS" : "door32.sys");
    fs::last_write_time(older, fs::last_write_time(newer) - std::chrono::hours(1));

    PtySession door({.folder = board.Folder(),
                     .environment = {{"QUIVEX_LOG", log.string()}},
                     .charset = Charset::kCp437});
    ASSERT_TRUE(Play(door, {{"", kLongPrompt}, {"q\r", kQuitFarewell}})) << door.Dump();
    ASSERT_EQ(door.WaitForExit(), ExitStatus::Exited(0)) << door.Dump();

    EXPECT_TRUE(door.Screen().Shows(kQuitFarewell + std::string(GetParam().board))) << door.Dump();
    const std::string choice =
        "drop file \"" + newer.string() + "\" taken; passed over \"" + older.string() + "\"";
    const std::vector<std::string> lines = LogLines(log);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&choice](const std::string& line) { return line.ends_with(choice); }))
        << choice << "\n"
        << ::testing::PrintToString(lines);
}

INSTANTIATE_TEST_SUITE_P(
    , E2eNewestDropFile,
    ::testing::Values(LeftBehind{"TribbsSysOfAnEarlierCall", false, "Quivex Test Board"},
                      LeftBehind{"Door32SysOfAnEarlierCall", true, " Test Board"}),
    [](const ::testing::TestParamInfo<LeftBehind>& left) { return std::string(left.param.name); });

// A log that cannot be written: the session goes on as if there were none.
struct UnwritableLog {
    const char* name;
    std::string (*path)(const fs::path& folder);
};
void PrintTo(const UnwritableLog& log, std::ostream* out) {
    *out << log.name;
}

class E2eUnwritableLog : public ::testing::TestWithParam<UnwritableLog> {};

TEST_P(E2eUnwritableLog, LeavesTheCallersBytesExactlyAsWithoutALog) {
    const BoardCase& row = BoardNamed("WwivDefaultSocket");
    const auto session = [&row](const Environment& environment) {
        BoardSession run(row, TwentyThreeCallers(), environment);
        EXPECT_TRUE(Play(run.Caller(), SearchPageAndQuit(row.enter))) << run.Door().Dump();
        EXPECT_EQ(run.Door().WaitForExit(), ExitStatus::Exited(0)) << run.Door().Dump();
        return run.ReceivedToEnd();
    };
    const std::string withoutALog = session({});
    TempBoard folder;
    const std::string path = GetParam().path(folder.Folder());

    EXPECT_TRUE(SameBytes(withoutALog, session({{"QUIVEX_LOG", path}})));
    EXPECT_TRUE(fs::is_empty(folder.Folder())) << "nothing was made in " << folder.Folder();
}

INSTANTIATE_TEST_SUITE_P(
    , E2eUnwritableLog,
    ::testing::Values(
        UnwritableLog{"DeviceWithNoRoom", [](const fs::path&) { return std::string("/dev/full"); }},
        UnwritableLog{"Directory", [](const fs::path& folder) { return folder.string(); }},
        UnwritableLog{
            "InAFolderThatDoesNotExist",
            [](const fs::path& folder) { return (folder / "no" / "quivex.log").string(); }}),
    [](const ::testing::TestParamInfo<UnwritableLog>& log) { return std::string(log.param.name); });

}  // namespace
}  // namespace quivex::testing
