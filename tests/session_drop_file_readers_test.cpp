#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "session/drop_file_kind.h"
#include "session/drop_file_readers.h"
#include "text/run_time_error.h"

namespace quivex {

void PrintTo(const SessionValues& v, std::ostream* os) {
    const auto optional = [](const auto& value) {
        return value ? ::testing::PrintToString(*value) : std::string("none");
    };
    *os << "{level " << v.securityLevel << ", ansi " << v.ansi << ", minutes " << v.minutesLeft
        << ", remote " << v.remote << ", rate " << v.baudRate << ", port " << v.commPort
        << ", flow " << v.flowControl << ", board " << optional(v.boardName) << ", node "
        << optional(v.node) << ", name " << ::testing::PrintToString(v.callerName) << ", alias "
        << ::testing::PrintToString(v.callerAlias) << ", comm type " << optional(v.door32CommType)
        << ", handle " << optional(v.door32Handle) << "}";
}

namespace {

using Lines = std::vector<std::string>;

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kLf = "\n";

// The lines as a board writes them, each followed by the board's line end.
std::string Written(const Lines& lines, std::string_view lineEnd) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += lineEnd;
    }
    return text;
}

// A board's file written out with a line feed after each line, as its lines.
Lines BoardLines(std::string_view file) {
    Lines lines;
    while (!file.empty()) {
        const std::size_t end = file.find('\n');
        lines.emplace_back(file.substr(0, end));
        file.remove_prefix(end + 1);
    }
    return lines;
}

Lines Changed(Lines lines, int line, std::string text) {
    lines.at(static_cast<std::size_t>(line - 1)) = std::move(text);
    return lines;
}

Lines FirstLines(Lines lines, int count) {
    lines.resize(static_cast<std::size_t>(count));
    return lines;
}

Lines Joined(Lines lines, const Lines& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// Each board's file with a line feed after every line; the rows give it the board's line ends.

// ---- TRIBBS.SYS

// Its board name has blanks around it, which the name keeps.
const Lines kTriBbsTribbs = Changed(BoardLines(R"(1
JOHN CALLER
PASSWORD
50
N
Y
60
555-1234
DALLAS
01-01-26
2
1
38400
0
Y
Y
Test Board
SYSOP NAME
)"),
                                    17, " Test Board ");

// Synchronet: 19 lines, the chat handle last; line 13 the connect rate, line 14 the line's.
const Lines kSbbsTribbs = BoardLines(R"(7
Johnny
SECRET
50
N
Y
59
555-555-1234
Dallas, TX
05/04/80
3
1
30000
38400
Y
Y
Quivex Test Board
Sysop Name
JOHNNY
)");

// ---- DOOR32.SYS

// Synchronet, for a door with standard I/O.
const Lines kSbbsStdioDoor32 = BoardLines(R"(0
-1
38400
Synchronet BBS for Linux  Version 3.22a
7
John Smith
Johnny
50
59
1
3
)");
// Synchronet, for a door on its socket.
const Lines kSbbsSocketDoor32 =
    Changed(Changed(Changed(kSbbsStdioDoor32, 1, "2"), 2, "5"), 10, "0");
const Lines kWwivDoor32 = BoardLines(R"(0
7
38400
WWIV 5.9.0
1
John Smith
JOHNNY
30
3540
1
2
)");
const Lines kEnigmaDoor32 = BoardLines(R"(2
-1
115200
Quivex Test Board
12
John Smith
johnny
30
546
1
1
)");
const Lines kMysticDoor32 = BoardLines(R"(2
0
38400
Mystic 1.10 A38
5
John Smith
Johnny
20
45
1
1
)");
const Lines kMysticLocalDoor32 = BoardLines(R"(0
0
38400
Mystic 1.10 A38
1
Sysop Name
Sysop
255
60
1
1
)");
const Lines kMaxngDoor32 = BoardLines(R"(2
9
57600
Quivex Test Board
3
John Smith
John Smith
30
60
ANSI
1
)");
const Lines kMaxngLocalDoor32 = BoardLines(R"(0
0
38400
Quivex Test Board
1
Sysop Name
Sysop Name
100
60
ASCII
1
)");

// ---- DOOR.SYS

const Lines kSbbsDoorSys = BoardLines(R"(COM1:
38400
8
3
38400
Y
Y
Y
Y
Johnny
Dallas, TX
555-555-1234
555-555-1234
SECRET
50
12
01/15/26
3540
59
GR
24
N
AX
0
12/31/26
7
Z
3
10
0
1024
05/04/80
/sbbs/node3/
/sbbs/data/
Sysop Name
Johnny
00:00
Y
N
Y
7
0
01/15/26
14:30
12:00
999
0
120
340

0
17
)");
// The GAP form: lines 1 to 31, then 21 empty lines.
const Lines kSbbsGapDoorSys =
    Joined(FirstLines(Changed(kSbbsDoorSys, 20, "NG"), 31), Lines(21, ""));
const Lines kWwivDoorSys = BoardLines(R"(COM1
38400
8
2
38400
Y
N
N
N
John Smith
Dallas, TX
555-555-1234
John Smith
X
30
12
01/15/26
3540
59
GR
25
N
1,2,3
0
12/31/99
1
Y
3
10
0
0
05/04/80
/wwiv/data/
/wwiv/gfiles/
Sysop Name
JOHNNY
00:01
Y
N
N
7
0
01/15/26
14:30
00:01
99
0
120
340
note
0
17
)");
// Mystic: line 32 a Julian day number.
const Lines kMysticDoorSys = BoardLines(R"(COM1:
38400
8
1
38400
Y
Y
Y
Y
John Smith
Dallas
555-555-1234
555-555-1234
SECRET
20
12
01/15/26
2700
45
GR
24
N

0
00/00/00
5
Z
3
10
0
0
2444364
/mystic/data/
/mystic/msgs/
Sysop Name
Johnny
00:00
Y
N
Y
7
0
01/15/26
14:30
12:00
999
0
120
340

0
17
)");
const Lines kEnigmaDoorSys = BoardLines(R"(COM1:
57600
8
1
57600
Y
Y
Y
Y
John Smith
Anywhere
000-000-0000
000-000-0000
XXXXXXXX
30
12
01/15/26
15360
256
GR
25
N

0
01/01/99
12
Z
0
0
0
999999
01/01/00


Sysop
johnny
00:05
Y
N
Y
7
0
01/15/26
14:30
12:00
32768
0
0
0

0
0
)");
// Maximus NG: 31 lines, its session descriptor as the port.
const Lines kMaxngDoorSys = BoardLines(R"(COM7:
57600
8
1
N
Y
Y
Y
Y
John Smith
Dallas
555-555-1234
555-555-1234

30
12
01/01/90
3600
60
NG
24
N

0

3
Z
0
0
0
0
)");

// ---- DORINFOn.DEF

// Synchronet upper-cases every line.
const Lines kSbbsDorinfo = BoardLines(R"(QUIVEX TEST BOARD
SYSOP
NAME
COM1
38400 BAUD,N,8,1
0
JOHNNY
WALKER
DALLAS, TX
1
50
59
)");
const Lines kWwivDorinfo = BoardLines(R"(Quivex Test Board
Sysop Name

COM1
38400 BAUD,N,8,1
0
John
Smith
Dallas, TX
1
30
59
)");
const Lines kMysticDorinfo = BoardLines(R"(Quivex Test Board
Sysop
Name
COM1
38400 BAUD,N,8,1
0
Johnny

Dallas
1
20
45
-1
)");
// ENiGMA writes each name's first word twice.
const Lines kEnigmaDorinfo = BoardLines(R"(Quivex Test Board
Sysop
Sysop
COM1
57600
0
johnny
johnny
Anywhere
2
30
546
-1
)");
const Lines kMaxngDorinfo = BoardLines(R"(Quivex Test Board
Sysop
Name
COM9
57600 BAUD,N,8,1
 0
JOHN
SMITH
Dallas
0
30
60
-1
)");

// ---- CHAIN.TXT

// WWIV: 37 lines, seconds left padded.
const Lines kWwivChain = BoardLines(R"(1
JOHNNY
John Smith

45
M
    100.00
01/15/26
80
25
30
0
0
1
1
    3540.00
/wwiv/gfiles/
/wwiv/data/
wwiv.log
38400
1
Quivex Test Board
Sysop Name
52200
600
120
3
340
10
8N1
38400
0
N
N
N
0
0
)");
// Synchronet: 30 lines, lines 1 to 6 upper-cased.
const Lines kSbbsChain = BoardLines(R"(7
JOHNNY
JOHN SMITH

45
M
0
01/15/26
80
24
50
0
0
1
1
3540
/sbbs/node3/
/sbbs/data/
node.log
38400
1
Quivex Test Board
Sysop Name
52200
600
120
3
340
10
8N1
)");
const Lines kMysticChain = BoardLines(R"(5
Johnny
John Smith

45
M
0
01/15/26
80
24
20
0
0
1
1
2700
/mystic/text/
/mystic/data/
SYSOP.1
38400
1
Quivex Test Board
Sysop Name
52200
0
120
3
340
10
8N1
)");

// WWIV ends every CHAIN.TXT line with a line feed alone, except line 20, with CR LF.
std::string WwivChainText(const Lines& lines) {
    return Written(Changed(lines, 20, lines.at(19) + "\r"), kLf);
}

struct ReadCase {
    const char* label;
    DropFileKind kind;
    std::string text;
    SessionValues values;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.text);
}

class DropFileReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(DropFileReadTest, GivesTheSessionValues) {
    EXPECT_EQ(ReadDropFileValues(GetParam().kind, GetParam().text), GetParam().values);
}

template <typename Case>
std::string Label(const ::testing::TestParamInfo<Case>& info) {
    return info.param.label;
}

INSTANTIATE_TEST_SUITE_P(
    TribbsSys, DropFileReadTest,
    ::testing::Values(
        ReadCase{"TriBbs",
                 DropFileKind::kTribbsSys,
                 Written(kTriBbsTribbs, kCrLf),
                 {.securityLevel = 50,
                  .ansi = true,
                  .minutesLeft = 60,
                  .remote = true,
                  .baudRate = 38400,
                  .commPort = 1,
                  .flowControl = 2,
                  .boardName = " Test Board ",
                  .node = 2,
                  .callerName = "JOHN CALLER"}},
        // Line 13 alone says local; line 14 still gives the rate.
        ReadCase{"SynchronetLocal",
                 DropFileKind::kTribbsSys,
                 Written(Changed(kSbbsTribbs, 13, "0"), kCrLf),
                 {.securityLevel = 50,
                  .ansi = true,
                  .minutesLeft = 59,
                  .remote = false,
                  .baudRate = 38400,
                  .commPort = 1,
                  .flowControl = 2,
                  .boardName = "Quivex Test Board",
                  .node = 3,
                  .callerName = "Johnny",
                  .callerAlias = "JOHNNY"}},
        // A number line with a word after it leaves the word as the next line, and every
        // later line is read one line late.
        ReadCase{"NumberThenWordShiftsLaterLines",
                 DropFileKind::kTribbsSys,
                 Written(Changed(kTriBbsTribbs, 7, "60 minutes"), kCrLf),
                 {.securityLevel = 50,
                  .ansi = true,
                  .minutesLeft = 60,
                  .remote = true,
                  .baudRate = 38400,
                  .commPort = 2,
                  .flowControl = 0,
                  .boardName = "Y",
                  .callerName = "JOHN CALLER",
                  .callerAlias = "SYSOP NAME"}},
        // A number line without a number reads as 0, and a node line without one is no node.
        ReadCase{"WordsWhereNumbersGo",
                 DropFileKind::kTribbsSys,
                 Written(Changed(Changed(kTriBbsTribbs, 7, "lots"), 11, "X"), kCrLf),
                 {.securityLevel = 50,
                  .ansi = true,
                  .minutesLeft = 0,
                  .remote = true,
                  .baudRate = 38400,
                  .commPort = 1,
                  .flowControl = 2,
                  .boardName = " Test Board ",
                  .callerName = "JOHN CALLER"}}),
    Label<ReadCase>);

INSTANTIATE_TEST_SUITE_P(
    Door32Sys, DropFileReadTest,
    ::testing::Values(
        ReadCase{"SynchronetStdio",
                 DropFileKind::kDoor32Sys,
                 Written(kSbbsStdioDoor32, kCrLf),
                 {.securityLevel = 50,
                  .ansi = true,
                  .minutesLeft = 59,
                  .remote = true,
                  .baudRate = 38400,
                  .commPort = 1,
                  .node = 3,
                  .callerName = "John Smith",
                  .callerAlias = "Johnny",
                  .door32CommType = 0,
                  .door32Handle = -1,
                  .boardSpeaksTelnet = true}},
        ReadCase{"SynchronetSocketNative",
                 DropFileKind::kDoor32Sys,
                 Written(kSbbsSocketDoor32, kLf),
                 {.securityLevel = 50,
                  .ansi = false,
                  .minutesLeft = 59,
                  .remote = true,
                  .baudRate = 38400,
                  .commPort = 1,
                  .node = 3,
                  .callerName = "John Smith",
                  .callerAlias = "Johnny",
                  .door32CommType = 2,
                  .door32Handle = 5,
                  .boardSpeaksTelnet = true}},
        // WWIV: seconds on line 9, comm type 0 with the caller's socket.
        ReadCase{"Wwiv",
                 DropFileKind::kDoor32Sys,
                 Written(kWwivDoor32, kLf),
                 {.securityLevel = 30,
                  .ansi = true,
                  .minutesLeft = 59,
                  .remote = true,
                  .baudRate = 38400,
                  .commPort = 1,
                  .node = 2,
                  .callerName = "John Smith",
                  .callerAlias = "JOHNNY",
                  .door32CommType = 0,
                  .door32Handle = 7}},
        ReadCase{"Enigma",
                 DropFileKind::kDoor32Sys,
                 Written(kEnigmaDoor32, kCrLf),
                 {.securityLevel = 30,
                  .ansi = true,
                  .minutesLeft = 546,
                  .remote = true,
                  .baudRate = 115200,
                  .commPort = 1,
                  .boardName = "Quivex Test Board",
                  .node = 1,
                  .callerName = "John Smith",
                  .callerAlias = "johnny",
                  .door32CommType = 2,
                  .door32Handle = -1}},
        // A board's name that begins like a board software's is still the board's name.
        ReadCase{"EnigmaBoardNamedLikeSoftware",
                 DropFileKind::kDoor32Sys,
                 Written(Changed(kEnigmaDoor32, 4, "WWIV Lovers"), kCrLf),
                 {.securityLevel = 30,
                  .ansi = true,
                  .minutesLeft = 546,
                  .remote = true,
                  .baudRate = 115200,
                  .commPort = 1,
                  .boardName = "WWIV Lovers",
                  .node = 1,
                  .callerName = "John Smith",
                  .callerAlias = "johnny",
                  .door32CommType = 2,
                  .door32Handle = -1}},
        ReadCase{"Mystic",
                 DropFileKind::kDoor32Sys,
                 Written(kMysticDoor32, kLf),
                 {.securityLevel = 20,
                  .ansi = true,
                  .minutesLeft = 45,
                  .remote = true,
                  .baudRate = 38400,
                  .commPort = 1,
                  .node = 1,
                  .callerName = "John Smith",
                  .callerAlias = "Johnny",
                  .door32CommType = 2,
                  .door32Handle = 0}},
        ReadCase{"MaximusNg",
                 DropFileKind::kDoor32Sys,
                 Written(kMaxngDoor32, kLf),
                 {.securityLevel = 30,
                  .ansi = true,
                  .minutesLeft = 60,
                  .remote = true,
                  .baudRate = 57600,
                  .commPort = 1,
                  .boardName = "Quivex Test Board",
                  .node = 1,
                  .callerName = "John Smith",
                  .callerAlias = "John Smith",
                  .door32CommType = 2,
                  .door32Handle = 9}},
        ReadCase{"MaximusNgLocal",
                 DropFileKind::kDoor32Sys,
                 Written(kMaxngLocalDoor32, kLf),
                 {.securityLevel = 100,
                  .ansi = false,
                  .minutesLeft = 60,
                  .remote = false,
                  .baudRate = 38400,
                  .boardName = "Quivex Test Board",
                  .node = 1,
                  .callerName = "Sysop Name",
                  .callerAlias = "Sysop Name",
                  .door32CommType = 0,
                  .door32Handle = 0}},
        ReadCase{"RateZeroIsLocal",
                 DropFileKind::kDoor32Sys,
                 Written(Changed(kSbbsStdioDoor32, 3, "0"), kCrLf),
                 {.securityLevel = 50,
                  .ansi = true,
                  .minutesLeft = 59,
                  .remote = false,
                  .baudRate = 0,
                  .node = 3,
                  .callerName = "John Smith",
                  .callerAlias = "Johnny",
                  .door32CommType = 0,
                  .door32Handle = -1,
                  .boardSpeaksTelnet = true}}),
    Label<ReadCase>);

INSTANTIATE_TEST_SUITE_P(
    DoorSys, DropFileReadTest,
    ::testing::Values(ReadCase{"Synchronet",
                               DropFileKind::kDoorSys,
                               Written(kSbbsDoorSys, kCrLf),
                               {.securityLevel = 50,
                                .ansi = true,
                                .minutesLeft = 59,
                                .remote = true,
                                .baudRate = 38400,
                                .commPort = 1,
                                .node = 3,
                                .callerName = "Johnny",
                                .callerAlias = "Johnny"}},
                      ReadCase{"SynchronetGap",
                               DropFileKind::kDoorSys,
                               Written(kSbbsGapDoorSys, kCrLf),
                               {.securityLevel = 50,
                                .ansi = false,
                                .minutesLeft = 59,
                                .remote = true,
                                .baudRate = 38400,
                                .commPort = 1,
                                .node = 3,
                                .callerName = "Johnny"}},
                      ReadCase{"SynchronetLocal",
                               DropFileKind::kDoorSys,
                               Written(Changed(kSbbsDoorSys, 1, "COM0:"), kLf),
                               {.securityLevel = 50,
                                .ansi = true,
                                .minutesLeft = 59,
                                .remote = false,
                                .baudRate = 38400,
                                .commPort = 0,
                                .node = 3,
                                .callerName = "Johnny",
                                .callerAlias = "Johnny"}},
                      ReadCase{"SynchronetAsciiCharset",
                               DropFileKind::kDoorSys,
                               Written(Changed(kSbbsDoorSys, 20, "7E"), kCrLf),
                               {.securityLevel = 50,
                                .ansi = false,
                                .minutesLeft = 59,
                                .remote = true,
                                .baudRate = 38400,
                                .commPort = 1,
                                .node = 3,
                                .callerName = "Johnny",
                                .callerAlias = "Johnny"}},
                      ReadCase{"Wwiv",
                               DropFileKind::kDoorSys,
                               Written(kWwivDoorSys, kLf),
                               {.securityLevel = 30,
                                .ansi = true,
                                .minutesLeft = 59,
                                .remote = true,
                                .baudRate = 38400,
                                .commPort = 1,
                                .node = 2,
                                .callerName = "John Smith",
                                .callerAlias = "JOHNNY"}},
                      ReadCase{"WwivLocal",
                               DropFileKind::kDoorSys,
                               Written(Changed(Changed(kWwivDoorSys, 1, "COM0"), 2, "0"), kLf),
                               {.securityLevel = 30,
                                .ansi = true,
                                .minutesLeft = 59,
                                .remote = false,
                                .baudRate = 0,
                                .commPort = 0,
                                .node = 2,
                                .callerName = "John Smith",
                                .callerAlias = "JOHNNY"}},
                      ReadCase{"Mystic",
                               DropFileKind::kDoorSys,
                               Written(kMysticDoorSys, kLf),
                               {.securityLevel = 20,
                                .ansi = true,
                                .minutesLeft = 45,
                                .remote = true,
                                .baudRate = 38400,
                                .commPort = 1,
                                .node = 1,
                                .callerName = "John Smith",
                                .callerAlias = "Johnny"}},
                      ReadCase{"Enigma",
                               DropFileKind::kDoorSys,
                               Written(kEnigmaDoorSys, kCrLf),
                               {.securityLevel = 30,
                                .ansi = true,
                                .minutesLeft = 256,
                                .remote = true,
                                .baudRate = 57600,
                                .commPort = 1,
                                .node = 1,
                                .callerName = "John Smith",
                                .callerAlias = "johnny"}},
                      // Maximus NG: 31 lines, its session descriptor as the port.
                      ReadCase{"MaximusNg",
                               DropFileKind::kDoorSys,
                               Written(kMaxngDoorSys, kLf),
                               {.securityLevel = 30,
                                .ansi = false,
                                .minutesLeft = 60,
                                .remote = true,
                                .baudRate = 57600,
                                .commPort = 7,
                                .node = 1,
                                .callerName = "John Smith"}}),
    Label<ReadCase>);

INSTANTIATE_TEST_SUITE_P(
    DorinfoDef, DropFileReadTest,
    ::testing::Values(ReadCase{"Synchronet",
                               DropFileKind::kDorinfoDef,
                               Written(kSbbsDorinfo, kCrLf),
                               {.securityLevel = 50,
                                .ansi = true,
                                .minutesLeft = 59,
                                .remote = true,
                                .baudRate = 38400,
                                .commPort = 1,
                                .boardName = "QUIVEX TEST BOARD",
                                .callerName = "JOHNNY WALKER"}},
                      ReadCase{"SynchronetLocal",
                               DropFileKind::kDorinfoDef,
                               Written(Changed(kSbbsDorinfo, 4, "COM0"), kLf),
                               {.securityLevel = 50,
                                .ansi = true,
                                .minutesLeft = 59,
                                .remote = false,
                                .baudRate = 38400,
                                .commPort = 0,
                                .boardName = "QUIVEX TEST BOARD",
                                .callerName = "JOHNNY WALKER"}},
                      ReadCase{"Wwiv",
                               DropFileKind::kDorinfoDef,
                               Written(kWwivDorinfo, kCrLf),
                               {.securityLevel = 30,
                                .ansi = true,
                                .minutesLeft = 59,
                                .remote = true,
                                .baudRate = 38400,
                                .commPort = 1,
                                .boardName = "Quivex Test Board",
                                .callerName = "John Smith"}},
                      ReadCase{"WwivLocal",
                               DropFileKind::kDorinfoDef,
                               Written(Changed(Changed(kWwivDorinfo, 4, "COM0"), 5, "0 BAUD,N,8,1"),
                                       kCrLf),
                               {.securityLevel = 30,
                                .ansi = true,
                                .minutesLeft = 59,
                                .remote = false,
                                .baudRate = 0,
                                .commPort = 0,
                                .boardName = "Quivex Test Board",
                                .callerName = "John Smith"}},
                      ReadCase{"Mystic",
                               DropFileKind::kDorinfoDef,
                               Written(kMysticDorinfo, kLf),
                               {.securityLevel = 20,
                                .ansi = true,
                                .minutesLeft = 45,
                                .remote = true,
                                .baudRate = 38400,
                                .commPort = 1,
                                .boardName = "Quivex Test Board",
                                .callerName = "Johnny"}},
                      ReadCase{"Enigma",
                               DropFileKind::kDorinfoDef,
                               Written(kEnigmaDorinfo, kCrLf),
                               {.securityLevel = 30,
                                .ansi = true,
                                .minutesLeft = 546,
                                .remote = true,
                                .baudRate = 57600,
                                .commPort = 1,
                                .boardName = "Quivex Test Board",
                                .callerName = "johnny"}},
                      ReadCase{"MaximusNg",
                               DropFileKind::kDorinfoDef,
                               Written(kMaxngDorinfo, kLf),
                               {.securityLevel = 30,
                                .ansi = false,
                                .minutesLeft = 60,
                                .remote = true,
                                .baudRate = 57600,
                                .commPort = 9,
                                .boardName = "Quivex Test Board",
                                .callerName = "JOHN SMITH"}}),
    Label<ReadCase>);

INSTANTIATE_TEST_SUITE_P(
    ChainTxt, DropFileReadTest,
    ::testing::Values(ReadCase{"Wwiv",
                               DropFileKind::kChainTxt,
                               WwivChainText(kWwivChain),
                               {.securityLevel = 30,
                                .ansi = true,
                                .minutesLeft = 59,
                                .remote = true,
                                .baudRate = 38400,
                                .commPort = 1,
                                .boardName = "Quivex Test Board",
                                .callerName = "John Smith",
                                .callerAlias = "JOHNNY"}},
                      ReadCase{"WwivLocal",
                               DropFileKind::kChainTxt,
                               WwivChainText(Changed(Changed(kWwivChain, 15, "0"), 20, "KB")),
                               {.securityLevel = 30,
                                .ansi = true,
                                .minutesLeft = 59,
                                .remote = false,
                                .baudRate = 0,
                                .commPort = 1,
                                .boardName = "Quivex Test Board",
                                .callerName = "John Smith",
                                .callerAlias = "JOHNNY"}},
                      ReadCase{"Synchronet",
                               DropFileKind::kChainTxt,
                               Written(kSbbsChain, kCrLf),
                               {.securityLevel = 50,
                                .ansi = true,
                                .minutesLeft = 59,
                                .remote = true,
                                .baudRate = 38400,
                                .commPort = 1,
                                .boardName = "Quivex Test Board",
                                .callerName = "JOHN SMITH",
                                .callerAlias = "JOHNNY"}},
                      // Synchronet says local on line 15 alone and keeps its rate on line 20.
                      ReadCase{"SynchronetLocal",
                               DropFileKind::kChainTxt,
                               Written(Changed(kSbbsChain, 15, "0"), kLf),
                               {.securityLevel = 50,
                                .ansi = true,
                                .minutesLeft = 59,
                                .remote = false,
                                .baudRate = 38400,
                                .commPort = 1,
                                .boardName = "Quivex Test Board",
                                .callerName = "JOHN SMITH",
                                .callerAlias = "JOHNNY"}},
                      ReadCase{"Mystic",
                               DropFileKind::kChainTxt,
                               Written(kMysticChain, kLf),
                               {.securityLevel = 20,
                                .ansi = true,
                                .minutesLeft = 45,
                                .remote = true,
                                .baudRate = 38400,
                                .commPort = 1,
                                .boardName = "Quivex Test Board",
                                .callerName = "John Smith",
                                .callerAlias = "Johnny"}},
                      ReadCase{"MysticLocal",
                               DropFileKind::kChainTxt,
                               Written(Changed(Changed(kMysticChain, 15, "0"), 20, "KB"), kLf),
                               {.securityLevel = 20,
                                .ansi = true,
                                .minutesLeft = 45,
                                .remote = false,
                                .baudRate = 0,
                                .commPort = 1,
                                .boardName = "Quivex Test Board",
                                .callerName = "John Smith",
                                .callerAlias = "Johnny"}},
                      // A part minute left is not a minute.
                      ReadCase{"PartMinuteDropped",
                               DropFileKind::kChainTxt,
                               WwivChainText(Changed(kWwivChain, 16, "      59.00")),
                               {.securityLevel = 30,
                                .ansi = true,
                                .minutesLeft = 0,
                                .remote = true,
                                .baudRate = 38400,
                                .commPort = 1,
                                .boardName = "Quivex Test Board",
                                .callerName = "John Smith",
                                .callerAlias = "JOHNNY"}}),
    Label<ReadCase>);

struct FaultCase {
    const char* label;
    DropFileKind kind;
    std::string text;
    std::string error;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.text);
}

class DropFileFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(DropFileFaultTest, IsARunTimeErrorNamingTheLine) {
    try {
        ReadDropFileValues(GetParam().kind, GetParam().text);
        ADD_FAILURE() << "read without an error";
    } catch (const RunTimeError& error) {
        EXPECT_EQ(error.what(), GetParam().error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    TribbsSys, DropFileFaultTest,
    ::testing::Values(FaultCase{"Empty", DropFileKind::kTribbsSys, "",
                                "TRIBBS.SYS line 1: the file ends before this line"},
                      FaultCase{"SeventeenLines", DropFileKind::kTribbsSys,
                                Written(FirstLines(kTriBbsTribbs, 17), kCrLf),
                                "TRIBBS.SYS line 18: the file ends before this line"},
                      FaultCase{"LevelOutOfRange", DropFileKind::kTribbsSys,
                                Written(Changed(kTriBbsTribbs, 4, "40000"), kCrLf),
                                "TRIBBS.SYS line 4: number out of range"},
                      FaultCase{"RateOutOfRange", DropFileKind::kTribbsSys,
                                Written(Changed(kSbbsTribbs, 14, "3000000000"), kLf),
                                "TRIBBS.SYS line 14: number out of range"}),
    Label<FaultCase>);

INSTANTIATE_TEST_SUITE_P(
    Door32Sys, DropFileFaultTest,
    ::testing::Values(FaultCase{"TenLines", DropFileKind::kDoor32Sys,
                                Written(FirstLines(kWwivDoor32, 10), kLf),
                                "DOOR32.SYS line 11: the file ends before this line"},
                      FaultCase{"CommTypeUnknown", DropFileKind::kDoor32Sys,
                                Written(Changed(kMysticDoor32, 1, "3"), kLf),
                                "DOOR32.SYS line 1: \"3\" is not one of 0, 1, 2"},
                      FaultCase{"HandleNotANumber", DropFileKind::kDoor32Sys,
                                Written(Changed(kSbbsSocketDoor32, 2, "socket"), kLf),
                                "DOOR32.SYS line 2: \"socket\" is not a number"},
                      FaultCase{"LevelOutOfRange", DropFileKind::kDoor32Sys,
                                Written(Changed(kEnigmaDoor32, 8, "40000"), kCrLf),
                                "DOOR32.SYS line 8: \"40000\" is out of range"},
                      FaultCase{"MinutesNotANumber", DropFileKind::kDoor32Sys,
                                Written(Changed(kMysticDoor32, 9, "sixty"), kLf),
                                "DOOR32.SYS line 9: \"sixty\" is not a number"},
                      FaultCase{"MinutesEmpty", DropFileKind::kDoor32Sys,
                                Written(Changed(kMysticDoor32, 9, ""), kLf),
                                "DOOR32.SYS line 9: \"\" is not a number"},
                      // 3,000,000 seconds are 50,000 minutes, more than the session counts.
                      FaultCase{"WwivSecondsOutOfRange", DropFileKind::kDoor32Sys,
                                Written(Changed(kWwivDoor32, 9, "3000000"), kLf),
                                "DOOR32.SYS line 9: \"3000000\" is out of range as minutes"},
                      FaultCase{"EmulationUnknown", DropFileKind::kDoor32Sys,
                                Written(Changed(kMaxngDoor32, 10, "AVATAR"), kLf),
                                "DOOR32.SYS line 10: \"AVATAR\" is not one of 0, 1, ASCII, ANSI"}),
    Label<FaultCase>);

INSTANTIATE_TEST_SUITE_P(
    DoorSys, DropFileFaultTest,
    ::testing::Values(FaultCase{"NineteenLines", DropFileKind::kDoorSys,
                                Written(FirstLines(kSbbsDoorSys, 19), kCrLf),
                                "DOOR.SYS line 20: the file ends before this line"},
                      FaultCase{"PortNotCom", DropFileKind::kDoorSys,
                                Written(Changed(kSbbsDoorSys, 1, "LPT1:"), kCrLf),
                                "DOOR.SYS line 1: \"LPT1:\" is not COM<n> or COM<n>:"},
                      FaultCase{"PortOutOfRange", DropFileKind::kDoorSys,
                                Written(Changed(kMaxngDoorSys, 1, "COM99999:"), kLf),
                                "DOOR.SYS line 1: \"99999\" is out of range"},
                      FaultCase{"LevelNotANumber", DropFileKind::kDoorSys,
                                Written(Changed(kWwivDoorSys, 15, "fifty"), kLf),
                                "DOOR.SYS line 15: \"fifty\" is not a number"},
                      FaultCase{"MinutesOutOfRange", DropFileKind::kDoorSys,
                                Written(Changed(kMysticDoorSys, 19, "99999"), kLf),
                                "DOOR.SYS line 19: \"99999\" is out of range"},
                      FaultCase{"GraphicsUnknown", DropFileKind::kDoorSys,
                                Written(Changed(kEnigmaDoorSys, 20, "RIP"), kCrLf),
                                "DOOR.SYS line 20: \"RIP\" is not one of GR, NG, 7E"},
                      FaultCase{
                          "LongGarbageShownInPart", DropFileKind::kDoorSys,
                          Written(Changed(kSbbsDoorSys, 2, std::string(60, 'x')), kCrLf),
                          "DOOR.SYS line 2: \"" + std::string(40, 'x') + "...\" is not a number"}),
    Label<FaultCase>);

INSTANTIATE_TEST_SUITE_P(
    DorinfoDef, DropFileFaultTest,
    ::testing::Values(FaultCase{"ElevenLines", DropFileKind::kDorinfoDef,
                                Written(FirstLines(kWwivDorinfo, 11), kCrLf),
                                "DORINFOn.DEF line 12: the file ends before this line"},
                      FaultCase{"PortNotCom", DropFileKind::kDorinfoDef,
                                Written(Changed(kMysticDorinfo, 4, "COMX"), kLf),
                                "DORINFOn.DEF line 4: \"COMX\" is not COM<n> or COM<n>:"},
                      FaultCase{"RateNotANumber", DropFileKind::kDorinfoDef,
                                Written(Changed(kSbbsDorinfo, 5, "FAST BAUD,N,8,1"), kCrLf),
                                "DORINFOn.DEF line 5: \"FAST\" is not a number"},
                      FaultCase{"GraphicsUnknown", DropFileKind::kDorinfoDef,
                                Written(Changed(kEnigmaDorinfo, 10, "3"), kCrLf),
                                "DORINFOn.DEF line 10: \"3\" is not one of 0, 1, 2"},
                      FaultCase{"LevelOutOfRange", DropFileKind::kDorinfoDef,
                                Written(Changed(kMaxngDorinfo, 11, "-40000"), kLf),
                                "DORINFOn.DEF line 11: \"-40000\" is out of range"}),
    Label<FaultCase>);

INSTANTIATE_TEST_SUITE_P(
    ChainTxt, DropFileFaultTest,
    ::testing::Values(FaultCase{"TwentyOneLines", DropFileKind::kChainTxt,
                                Written(FirstLines(kMysticChain, 21), kLf),
                                "CHAIN.TXT line 22: the file ends before this line"},
                      FaultCase{"LevelNotANumber", DropFileKind::kChainTxt,
                                Written(Changed(kSbbsChain, 11, "5O"), kCrLf),
                                "CHAIN.TXT line 11: \"5O\" is not a number"},
                      FaultCase{"RemoteUnknown", DropFileKind::kChainTxt,
                                WwivChainText(Changed(kWwivChain, 15, "2")),
                                "CHAIN.TXT line 15: \"2\" is not one of 0, 1"},
                      FaultCase{"SecondsNotANumber", DropFileKind::kChainTxt,
                                WwivChainText(Changed(kWwivChain, 16, "    3540.00s")),
                                "CHAIN.TXT line 16: \"3540.00s\" is not a number"},
                      FaultCase{"RateNotANumber", DropFileKind::kChainTxt,
                                Written(Changed(kMysticChain, 20, "LOCAL"), kLf),
                                "CHAIN.TXT line 20: \"LOCAL\" is not a number"}),
    Label<FaultCase>);

// Boards end lines with CR LF or LF; a file whose lines end either way, or both, reads alike.
TEST(DropFileReadTest, EveryLineEndReadsAlike) {
    const std::pair<DropFileKind, const Lines*> files[] = {
        {DropFileKind::kTribbsSys, &kTriBbsTribbs},    {DropFileKind::kTribbsSys, &kSbbsTribbs},
        {DropFileKind::kDoor32Sys, &kSbbsStdioDoor32}, {DropFileKind::kDoor32Sys, &kWwivDoor32},
        {DropFileKind::kDoor32Sys, &kEnigmaDoor32},    {DropFileKind::kDoor32Sys, &kMysticDoor32},
        {DropFileKind::kDoor32Sys, &kMaxngDoor32},     {DropFileKind::kDoorSys, &kSbbsDoorSys},
        {DropFileKind::kDoorSys, &kSbbsGapDoorSys},    {DropFileKind::kDoorSys, &kWwivDoorSys},
        {DropFileKind::kDoorSys, &kMysticDoorSys},     {DropFileKind::kDoorSys, &kEnigmaDoorSys},
        {DropFileKind::kDoorSys, &kMaxngDoorSys},      {DropFileKind::kDorinfoDef, &kSbbsDorinfo},
        {DropFileKind::kDorinfoDef, &kWwivDorinfo},    {DropFileKind::kDorinfoDef, &kMysticDorinfo},
        {DropFileKind::kDorinfoDef, &kEnigmaDorinfo},  {DropFileKind::kDorinfoDef, &kMaxngDorinfo},
        {DropFileKind::kChainTxt, &kWwivChain},        {DropFileKind::kChainTxt, &kSbbsChain},
        {DropFileKind::kChainTxt, &kMysticChain}};
    for (const auto& [kind, lines] : files) {
        std::string mixed;
        for (std::size_t i = 0; i < lines->size(); ++i) {
            mixed += (*lines)[i] + (i % 2 == 0 ? "\r\n" : "\n");
        }
        const SessionValues values = ReadDropFileValues(kind, Written(*lines, kCrLf));
        EXPECT_EQ(ReadDropFileValues(kind, Written(*lines, kLf)), values) << lines->front();
        EXPECT_EQ(ReadDropFileValues(kind, mixed), values) << lines->front();
    }
}

// Reading stops at the file's last byte or its first Ctrl-Z, whatever the kind.
TEST(DropFileReadTest, NothingAfterACtrlZIsRead) {
    const std::string text = Written(FirstLines(kMysticChain, 21), kLf) + "\x1a" +
                             Written(Lines(kMysticChain.begin() + 21, kMysticChain.end()), kLf);
    EXPECT_THROW(ReadDropFileValues(DropFileKind::kChainTxt, text), RunTimeError);
}

}  // namespace
}  // namespace quivex
