#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pty_harness.h"
#include "tests/support/telnet_wire.h"

// The real program under each of today's boards: the drop file as that board writes it, the
// caller handed over as that board hands a native door its caller, and what reaches the caller
// the same as under a TRIBBS.SYS with the same values on a serial line.

namespace quivex::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kMagenta = 5;
constexpr char kLf[] = "\n";
constexpr char kCrLf[] = "\r\n";
// Where a drop file's line holds the socket the board hands over (Synchronet's own mark).
constexpr char kHandleMark[] = "%H";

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
    std::string text;         // the drop file's bytes, kHandleMark for the socket's number
    HandOver handOver = HandOver::kBoardPty;
    std::string boardVariable;  // QUIVEX_BOARD, or empty for none
    std::string enter;          // what the caller's Enter key reaches the door as
    CallerValues values;
};
void PrintTo(const BoardCase& board, std::ostream* out) {
    *out << board.name;
}

std::string Joined(const std::vector<std::string>& lines, std::string_view end) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + std::string(end);
    }
    return text;
}

std::string WithHandle(std::string text, int handle) {
    const std::size_t at = text.find(kHandleMark);
    if (at != std::string::npos) {
        text.replace(at, std::string_view(kHandleMark).size(), std::to_string(handle));
    }
    return text;
}

const CallerValues kSynchronetCaller{"50", true, "60", "Harbour Lights BBS"};

std::string SynchronetDoor32(std::string_view commType, std::string_view handle) {
    return Joined({std::string(commType), std::string(handle), "38400",
                   "Synchronet BBS for Linux  Version 3.22a", "7", "John Caller", "Johnny", "50",
                   "60", "1", "1"},
                  kLf);  // a native door
}

// WWIV writes every drop file for every door; CHAIN.TXT ends line 20 alone with CR LF.
std::string WwivChainTxt() {
    const std::vector<std::string> head = {"3",
                                           "JOHNNY",
                                           "John Caller",
                                           "",
                                           "45",
                                           "M",
                                           "      0.00",
                                           "01/02/26",
                                           "80",
                                           "25",
                                           "30",
                                           "0",
                                           "0",
                                           "0",
                                           "1",
                                           "    3540.00",
                                           "/wwiv/gfiles/",
                                           "/wwiv/data/",
                                           "/wwiv/logs/260102.log"};
    const std::vector<std::string> tail = {
        "1",   "Lakeside WWIV", "Jane Sysop", "43200", "120", "0", "0", "0", "0",
        "8N1", "38400",         "1",          "N",     "N",   "N", "0", "0"};
    return Joined(head, kLf) + "38400" + kCrLf + Joined(tail, kLf);
}

// Maximus NG writes 31 lines of DOOR.SYS; on Unix line 1 is the caller's descriptor.
std::string MaximusDoorSys() {
    return Joined({"COM5:",    "57600",       "8",      "1",        "N",        "Y", "Y",  "Y",
                   "Y",        "John Caller", "Dallas", "555-0100", "555-0100", "",  "30", "12",
                   "01/01/90", "2700",        "45",     "GR",       "25",       "N", "",   "",
                   "",         "1",           "Z",      "0",        "0",        "0", "0"},
                  kLf);
}

const std::vector<BoardCase> kBoards = {
    {.name = "SynchronetStandardIo",
     .file = "DOOR32.SYS",
     .text = SynchronetDoor32("0", "-1"),
     .boardVariable = kSynchronetCaller.board,
     .enter = "\r",
     .values = kSynchronetCaller},
    // The passthru socket: the board has taken the telnet commands out of what it relays.
    {.name = "SynchronetSocket",
     .file = "DOOR32.SYS",
     .text = SynchronetDoor32("2", kHandleMark),
     .handOver = HandOver::kTcpSocket,
     .boardVariable = kSynchronetCaller.board,
     .enter = "\r",
     .values = kSynchronetCaller},
    {.name = "SynchronetTribbsSys",
     .file = "TRIBBS.SYS",
     .text = Joined(
         {"7", "Johnny", "SECRET", "50", "N", "Y", "60", "555-0100", "Dallas, TX", "01/02/80", "1",
          "1", "30000", "38400", "Y", "Y", "Harbour Lights BBS", "Jane Sysop", "Johnny"},
         kLf),
     .enter = "\r",
     .values = kSynchronetCaller},
    // The raw client socket: comm type 0 all the same, and the minutes written as seconds.
    {.name = "WwivDefaultSocket",
     .file = "door32.sys",
     .text = Joined({"0", kHandleMark, "38400", "WWIV 5.9.0", "3", "John Caller", "JOHNNY", "30",
                     "3600", "1", "1"},
                    kLf),
     .handOver = HandOver::kTcpSocket,
     .boardVariable = "Lakeside WWIV",
     .enter = std::string("\r\0", 2),
     .values = {"30", true, "60", "Lakeside WWIV"}},
    {.name = "WwivStandardIo",
     .file = "chain.txt",
     .byVariable = true,
     .text = WwivChainTxt(),
     .enter = "\r",
     .values = {"30", false, "59", "Lakeside WWIV"}},
    {.name = "EnigmaStandardIo",
     .file = "drop/node1/door32.sys",
     .dropFolder = "drop/node1",
     .text = Joined(
         {"2", "-1", "115200", "Xibalba", "1", "John Caller", "johnny", "30", "546", "1", "1"},
         kCrLf),
     .enter = "\r",
     .values = {"30", true, "546", "Xibalba"}},
    // Mystic's line 2 is 0 on Unix: the door's standard input, its pseudo-terminal.
    {.name = "MysticDoor32",
     .file = "door32.sys",
     .text = Joined(
         {"2", "0", "38400", "Mystic 1.10 A38", "1", "John Caller", "Johnny", "20", "45", "1", "2"},
         kLf),
     .boardVariable = "Mystic Falls",
     .enter = "\r",
     .values = {"20", true, "45", "Mystic Falls"}},
    {.name = "MysticDorinfo",
     .file = "DORINFO1.DEF",
     .text = Joined({"Mystic Falls", "Jane", "Sysop", "COM1", "38400 BAUD,N,8,1", "0", "Johnny", "",
                     "Dallas", "0", "20", "45", "-1"},
                    kLf),
     .enter = "\r",
     .values = {"20", false, "45", "Mystic Falls"}},
    {.name = "MaximusXternRun",
     .file = "node01/DOOR.SYS",
     .dropFolder = "node01",
     .text = MaximusDoorSys(),
     .boardVariable = "Maximus Harbour",
     .enter = "\r",
     .values = {"30", true, "45", "Maximus Harbour"}},
    {.name = "MaximusDoor32",
     .file = "node01/door32.sys",
     .dropFolder = "node01",
     .text = Joined({"2", kHandleMark, "57600", "Maximus Harbour", "1", "John Caller",
                     "John Caller", "30", "45", "ASCII", "1"},
                    kLf),
     .handOver = HandOver::kUnixSocket,
     .enter = "\r\n",
     .values = {"30", false, "45", "Maximus Harbour"}},
};

// 23 users, of whom all but the tenth have a level of 0 or more: "#0+" lists 22 of them, a page
// and one line.
std::vector<TestUser> BoardUsers() {
    std::vector<TestUser> users;
    for (int i = 1; i <= 23; ++i) {
        const std::string number = std::to_string(i);
        users.push_back({"CALLER " + number, "HANDLE " + number, "CITY " + number, "02-03-26",
                         static_cast<std::int16_t>(i == 10 ? -7 : 100 + i)});
    }
    return users;
}

// One keystroke sequence, then the bytes the caller waits for before the next (none after the
// last).
struct Step {
    std::string typed;
    std::string awaited;
};

std::vector<Step> SearchPageAndQuit(std::string_view enter) {
    const std::string end(enter);
    return {
        {"", kLongPrompt}, {"#0+" + end, kMorePrompt}, {"y" + end, kLongPrompt}, {"q" + end, ""}};
}

template <class Caller>
::testing::AssertionResult Play(Caller& caller, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        caller.Type(step.typed);
        if (!step.awaited.empty() && !caller.WaitFor(step.awaited)) {
            return ::testing::AssertionFailure()
                   << "never came: " << step.awaited << "\ncaller got: " << caller.Received();
        }
    }
    return ::testing::AssertionSuccess();
}

// What the caller is sent in a TRIBBS.SYS session on a serial line, with the same values.
std::string TribbsSysTranscript(const CallerValues& values, const std::vector<TestUser>& users,
                                const std::vector<Step>& steps) {
    TempBoard board;
    CallerLine caller;
    DropFileValues drop;
    drop.securityLevel = values.level;
    drop.ansi = values.ansi ? "Y" : "N";
    drop.minutesLeft = values.minutes;
    drop.boardName = values.board;
    board.WriteStandardConfig("10");
    board.WriteDropFile(drop);
    board.WriteUsers(users);
    PtySession door(PtySession::Launch{.folder = board.Folder(),
                                       .environment = {{"QUIVEX_COM1", caller.DevicePath()}}});
    EXPECT_TRUE(Play(caller, steps)) << "the TRIBBS.SYS session";
    EXPECT_EQ(door.WaitForExit(), ExitStatus::Exited(0)) << "the TRIBBS.SYS session";
    return caller.ReceivedToEnd();
}

using Environment = std::vector<std::pair<std::string, std::string>>;

// The door started under a board: its configuration, drop file and users written as the board
// has them, and the caller handed over as the board hands it. The caller's side is the board's
// pseudo-terminal or the caller's end of the socket.
class BoardSession {
public:
    BoardSession(const BoardCase& row, const std::vector<TestUser>& users,
                 const Environment& extra = {}) {
        if (row.handOver != HandOver::kBoardPty) {
            socket_ = std::make_unique<CallerSocket>(row.handOver == HandOver::kTcpSocket
                                                         ? SocketKind::kLoopbackTcp
                                                         : SocketKind::kUnixPair);
        }
        const int handle = socket_ ? socket_->DoorEnd() : -1;
        const std::string folder = board_.Folder().string();
        board_.WriteConfig({folder, (board_.Folder() / row.dropFolder).string(), "10"});
        board_.WriteFile(row.file, WithHandle(row.text, handle));
        board_.WriteUsers(users);

        PtySession::Launch launch{.folder = board_.Folder(), .environment = extra};
        if (row.byVariable) {
            launch.environment.emplace_back("QUIVEX_DROPFILE",
                                            (board_.Folder() / row.file).string());
        }
        if (!row.boardVariable.empty()) {
            launch.environment.emplace_back("QUIVEX_BOARD", row.boardVariable);
        }
        if (socket_) {
            launch.standardInput = launch.standardOutput = launch.standardError = "/dev/null";
            launch.handedOver = {handle};
        }
        door_ = std::make_unique<PtySession>(launch);
        if (socket_) {
            socket_->DoorEndHandedOver();
        }
    }

    const TempBoard& Board() const { return board_; }
    PtySession& Door() { return *door_; }
    CallerSocket& Socket() { return *socket_; }
    bool Telnet() const { return socket_ != nullptr; }

    void Type(std::string_view bytes) {
        if (socket_) {
            socket_->Type(bytes);
        } else {
            door_->Type(bytes);
        }
    }
    bool WaitFor(std::string_view bytes) {
        return socket_ ? socket_->WaitFor(bytes) : door_->WaitForOutput(bytes);
    }
    const std::string& Received() const { return socket_ ? socket_->Received() : door_->Output(); }
    // Once the door has ended.
    const std::string& ReceivedToEnd() {
        return socket_ ? socket_->ReceivedToEnd() : door_->Output();
    }

private:
    TempBoard board_;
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
    const std::vector<TestUser> users = BoardUsers();
    const std::string expected = TribbsSysTranscript(row.values, users, SearchPageAndQuit("\r"));
    ASSERT_NE(expected.find(kQuitFarewell + row.values.board), std::string::npos) << expected;

    BoardSession session(row, users);
    ASSERT_TRUE(Play(session, SearchPageAndQuit(row.enter))) << session.Door().Dump();
    ASSERT_EQ(session.Door().WaitForExit(), ExitStatus::Exited(0)) << session.Door().Dump();

    std::string text = session.ReceivedToEnd();
    if (session.Telnet()) {
        EXPECT_TRUE(TextAfterTheOffer(session.ReceivedToEnd(), text));
    }
    EXPECT_TRUE(SameBytes(expected, text));
}

INSTANTIATE_TEST_SUITE_P(, E2eBoards, ::testing::ValuesIn(kBoards),
                         [](const ::testing::TestParamInfo<BoardCase>& board) {
                             return std::string(board.param.name);
                         });

}  // namespace
}  // namespace quivex::testing
