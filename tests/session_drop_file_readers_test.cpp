/*
 * Feeds drop files of several boards to ReadDropFileValues and checks the session values, or the
 * exact error, for each kind. The BoardFile constants pair a sample with the values it should
 * give; a table row picks one, may edit its text, and says how the result then differs. Edited
 * makes the text and With the expected values, so both start from the unchanged constant. Fault
 * rows edit in the same way but expect a RunTimeError. Two further tests cover line ends and
 * Ctrl-Z.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "session/drop_file_kind.h"
#include "session/drop_file_readers.h"
#include "tests/support/board_samples.h"
#include "text/run_time_error.h"

namespace quivex {

// gtest finds this through the argument's namespace, so it sits in quivex itself, outside the
// unnamed namespace below, which that lookup doesn't reach for a type of quivex.
void PrintTo(const SessionValues& v, std::ostream* os) {
    // Generic because it takes strings and numbers alike. An unset optional prints as none, so it
    // can be told from 0 or an empty string.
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

using testing::BoardSample;
using testing::LinesOf;
using testing::LineText;
using testing::SampleLines;
using testing::TextOf;
using testing::WithLine;

// A board's own file, from the board samples, and what it says.
struct BoardFile {
    // Handed to the reader with the text, which by itself carries no file name to tell the kind
    // from.
    DropFileKind kind;
    const char* sample;
    // What the unedited file gives. Fields left out of an initializer keep the defaults of
    // SessionValues, so leaving one out is a statement that the reader finds nothing else for it.
    SessionValues values;
};

using Difference = void (*)(SessionValues&);

// Takes the values by copy, so a change for one row leaves the shared constant alone; a null
// difference gives them back unchanged. Some constants below are built with it from earlier ones,
// which works because these globals are initialized in the order they're written: a base has to
// stay above those derived from it.
SessionValues With(SessionValues values, Difference difference) {
    if (difference != nullptr) {
        difference(values);
    }
    return values;
}

// What a row does to its board's file: lines given other texts (each keeps its line end), and
// perhaps an end after the first lines.
struct Edit {
    // Line numbers count from 1, as in the error texts.
    std::vector<std::pair<int, std::string>> lines{};
    // Unset leaves the file whole, while 0 cuts it to nothing.
    std::optional<std::size_t> keep{};
};

// Splits the sample, replaces the lines and only then cuts, so the line numbers are those of the
// whole file. The result is joined into one text again, ready for the reader.
std::string Edited(const BoardFile& file, const Edit& edit) {
    SampleLines lines = LinesOf(BoardSample(file.sample));
    for (const auto& [line, text] : edit.lines) {
        lines = WithLine(std::move(lines), line, text);
    }
    if (edit.keep) {
        lines.resize(*edit.keep);
    }
    return TextOf(lines);
}

// ---- TRIBBS.SYS

// Its board name has blanks around it, which the name keeps.
const BoardFile kTriBbsTribbs{DropFileKind::kTribbsSys,
                              "tribbs/TRIBBS.SYS",
                              {.securityLevel = 50,
                               .ansi = true,
                               .minutesLeft = 60,
                               .remote = true,
                               .baudRate = 38400,
                               .commPort = 1,
                               .flowControl = 2,
                               .boardName = " Test Board ",
                               .node = 2,
                               .callerName = "JOHN CALLER"}};
// Synchronet: 19 lines, the chat handle last; line 13 the connect rate, line 14 the line's.
const BoardFile kSbbsTribbs{DropFileKind::kTribbsSys,
                            "synchronet/TRIBBS.SYS",
                            {.securityLevel = 50,
                             .ansi = true,
                             .minutesLeft = 59,
                             .remote = true,
                             .baudRate = 38400,
                             .commPort = 1,
                             .flowControl = 2,
                             .boardName = "Quivex Test Board",
                             .node = 3,
                             .callerName = "Johnny",
                             .callerAlias = "JOHNNY"}};

// ---- DOOR32.SYS

// Synchronet, for a door with standard I/O.
const BoardFile kSbbsStdioDoor32{DropFileKind::kDoor32Sys,
                                 "synchronet/DOOR32.SYS",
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
                                  .boardSpeaksTelnet = true}};
// Synchronet, for a native door on its socket.
const BoardFile kSbbsSocketDoor32{DropFileKind::kDoor32Sys, "synchronet/socket/DOOR32.SYS",
                                  With(kSbbsStdioDoor32.values, [](SessionValues& v) {
                                      // Only these three fields differ from the standard I/O file;
                                      // boardSpeaksTelnet stays true.
                                      v.ansi = false;
                                      v.door32CommType = 2;
                                      v.door32Handle = 5;
                                  })};
// WWIV: seconds on line 9, comm type 0 with the caller's socket.
const BoardFile kWwivDoor32{DropFileKind::kDoor32Sys,
                            "wwiv/door32.sys",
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
                             .door32Handle = 7,
                             .secondsLeft = 3540}};
const BoardFile kEnigmaDoor32{DropFileKind::kDoor32Sys,
                              "enigma/door32.sys",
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
                               .door32Handle = -1}};
// No boardName is expected, as for Synchronet and WWIV. Handle 0 is a value like the others here,
// not an unset one.
const BoardFile kMysticDoor32{DropFileKind::kDoor32Sys,
                              "mystic/door32.sys",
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
                               .door32Handle = 0}};
// The sysop at the board's own keyboard.
const BoardFile kMysticLocalDoor32{DropFileKind::kDoor32Sys, "mystic/local/door32.sys",
                                   With(kMysticDoor32.values, [](SessionValues& v) {
                                       // Comm type 0 doesn't make a session local by itself: the
                                       // WWIV file has it with handle 7 and the Synchronet one
                                       // with handle -1, and both are remote. Here type 0 comes
                                       // with handle 0, which is kept from the base.
                                       v.securityLevel = 255;
                                       v.minutesLeft = 60;
                                       v.remote = false;
                                       // The DOOR32.SYS constants give port 1 when remote and 0
                                       // when local.
                                       v.commPort = 0;
                                       v.callerName = "Sysop Name";
                                       v.callerAlias = "Sysop";
                                       v.door32CommType = 0;
                                   })};
// Like ENiGMA's, this file gives a board name. The caller's name and alias are the same text, and
// both are kept.
const BoardFile kMaxngDoor32{DropFileKind::kDoor32Sys,
                             "maximus/door32.sys",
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
                              .door32Handle = 9}};
const BoardFile kMaxngLocalDoor32{DropFileKind::kDoor32Sys, "maximus/local/door32.sys",
                                  With(kMaxngDoor32.values, [](SessionValues& v) {
                                      v.securityLevel = 100;
                                      v.ansi = false;
                                      v.remote = false;
                                      // The rate stays above 0 though the session is local, so a
                                      // rate alone doesn't prove a remote caller.
                                      v.baudRate = 38400;
                                      v.commPort = 0;
                                      v.callerName = "Sysop Name";
                                      v.callerAlias = "Sysop Name";
                                      v.door32CommType = 0;
                                      v.door32Handle = 0;
                                  })};

// ---- DOOR.SYS

const BoardFile kSbbsDoorSys{DropFileKind::kDoorSys,
                             "synchronet/DOOR.SYS",
                             {.securityLevel = 50,
                              .ansi = true,
                              .minutesLeft = 59,
                              .remote = true,
                              .baudRate = 38400,
                              .commPort = 1,
                              .node = 3,
                              .callerName = "Johnny",
                              .callerAlias = "Johnny"}};
// The GAP form: lines 1 to 31, then 21 empty lines.
const BoardFile kSbbsGapDoorSys{DropFileKind::kDoorSys, "synchronet/gap/DOOR.SYS",
                                With(kSbbsDoorSys.values, [](SessionValues& v) {
                                    v.ansi = false;
                                    v.callerAlias.clear();
                                })};
// None of the DOOR.SYS constants has a board name, and secondsLeft is left at its default even for
// WWIV, whose DOOR32.SYS gives 3540.
const BoardFile kWwivDoorSys{DropFileKind::kDoorSys,
                             "wwiv/door.sys",
                             {.securityLevel = 30,
                              .ansi = true,
                              .minutesLeft = 59,
                              .remote = true,
                              .baudRate = 38400,
                              .commPort = 1,
                              .node = 2,
                              .callerName = "John Smith",
                              .callerAlias = "JOHNNY"}};
// Mystic: line 32 a Julian day number.
const BoardFile kMysticDoorSys{DropFileKind::kDoorSys,
                               "mystic/DOOR.SYS",
                               {.securityLevel = 20,
                                .ansi = true,
                                .minutesLeft = 45,
                                .remote = true,
                                .baudRate = 38400,
                                .commPort = 1,
                                .node = 1,
                                .callerName = "John Smith",
                                .callerAlias = "Johnny"}};
// The figures are this file's own: ENiGMA's DOOR32.SYS gives 546 minutes and a rate of 115200,
// this one 256 and 57600. Values can't be carried over from a board's constant of another kind.
const BoardFile kEnigmaDoorSys{DropFileKind::kDoorSys,
                               "enigma/DOOR.SYS",
                               {.securityLevel = 30,
                                .ansi = true,
                                .minutesLeft = 256,
                                .remote = true,
                                .baudRate = 57600,
                                .commPort = 1,
                                .node = 1,
                                .callerName = "John Smith",
                                .callerAlias = "johnny"}};
// Maximus NG: 31 lines, its session descriptor as the port.
const BoardFile kMaxngDoorSys{DropFileKind::kDoorSys,
                              "maximus/Door.Sys",
                              {.securityLevel = 30,
                               .ansi = false,
                               .minutesLeft = 60,
                               .remote = true,
                               .baudRate = 57600,
                               .commPort = 7,
                               .node = 1,
                               .callerName = "John Smith"}};

// ---- DORINFOn.DEF

// Synchronet upper-cases every line.
const BoardFile kSbbsDorinfo{DropFileKind::kDorinfoDef,
                             "synchronet/DORINFO1.DEF",
                             {.securityLevel = 50,
                              .ansi = true,
                              .minutesLeft = 59,
                              .remote = true,
                              .baudRate = 38400,
                              .commPort = 1,
                              .boardName = "QUIVEX TEST BOARD",
                              .callerName = "JOHNNY WALKER"}};
// The DORINFOn.DEF constants have no node and no alias. The digit in the file's name can't supply
// a node, as the reader is given the kind and the text but not the name.
const BoardFile kWwivDorinfo{DropFileKind::kDorinfoDef,
                             "wwiv/dorinfo1.def",
                             {.securityLevel = 30,
                              .ansi = true,
                              .minutesLeft = 59,
                              .remote = true,
                              .baudRate = 38400,
                              .commPort = 1,
                              .boardName = "Quivex Test Board",
                              .callerName = "John Smith"}};
// The name here is the handle, though Mystic's other files for this caller give John Smith as the
// name and Johnny as the alias.
const BoardFile kMysticDorinfo{DropFileKind::kDorinfoDef,
                               "mystic/DORINFO1.DEF",
                               {.securityLevel = 20,
                                .ansi = true,
                                .minutesLeft = 45,
                                .remote = true,
                                .baudRate = 38400,
                                .commPort = 1,
                                .boardName = "Quivex Test Board",
                                .callerName = "Johnny"}};
// ENiGMA writes each name's first word twice.
const BoardFile kEnigmaDorinfo{DropFileKind::kDorinfoDef,
                               "enigma/DORINFO1.DEF",
                               {.securityLevel = 30,
                                .ansi = true,
                                .minutesLeft = 546,
                                .remote = true,
                                .baudRate = 57600,
                                .commPort = 1,
                                .boardName = "Quivex Test Board",
                                .callerName = "johnny"}};
// The port is passed on as a plain number, 9 here and 7 in this board's DOOR.SYS.
const BoardFile kMaxngDorinfo{DropFileKind::kDorinfoDef,
                              "maximus/Dorinfo1.Def",
                              {.securityLevel = 30,
                               .ansi = false,
                               .minutesLeft = 60,
                               .remote = true,
                               .baudRate = 57600,
                               .commPort = 9,
                               .boardName = "Quivex Test Board",
                               .callerName = "JOHN SMITH"}};

// ---- CHAIN.TXT

// WWIV: 37 lines, seconds left padded, every line ended by a line feed alone but line 20, by
// CR LF.
const BoardFile kWwivChain{DropFileKind::kChainTxt,
                           "wwiv/chain.txt",
                           {.securityLevel = 30,
                            .ansi = true,
                            .minutesLeft = 59,
                            .remote = true,
                            .baudRate = 38400,
                            .commPort = 1,
                            .boardName = "Quivex Test Board",
                            .callerName = "John Smith",
                            .callerAlias = "JOHNNY",
                            .secondsLeft = 3540}};
// Synchronet: 30 lines, lines 1 to 6 upper-cased.
const BoardFile kSbbsChain{DropFileKind::kChainTxt,
                           "synchronet/CHAIN.TXT",
                           {.securityLevel = 50,
                            .ansi = true,
                            .minutesLeft = 59,
                            .remote = true,
                            .baudRate = 38400,
                            .commPort = 1,
                            .boardName = "Quivex Test Board",
                            .callerName = "JOHN SMITH",
                            .callerAlias = "JOHNNY",
                            .secondsLeft = 3540}};
// The time is counted in seconds, so two fields are set from it: 2700 seconds, and 2700 / 60 = 45
// minutes. No CHAIN.TXT constant has a node.
const BoardFile kMysticChain{DropFileKind::kChainTxt,
                             "mystic/CHAIN.TXT",
                             {.securityLevel = 20,
                              .ansi = true,
                              .minutesLeft = 45,
                              .remote = true,
                              .baudRate = 38400,
                              .commPort = 1,
                              .boardName = "Quivex Test Board",
                              .callerName = "John Smith",
                              .callerAlias = "Johnny",
                              .secondsLeft = 2700}};

// A board's file, perhaps edited, and how what it says differs from what the file says.
struct ReadCase {
    const char* label;
    // A reference, so a row has to name one of the constants above; a temporary would be gone by
    // the time the test runs.
    const BoardFile& file;
    Edit edit{};
    // Changes the expected values, not the file. An edit and its effect are stated apart, so a row
    // that changes what the file says needs both.
    Difference difference = nullptr;
};

// Shows the sample's path in place of the whole row.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.file.sample;
}

class DropFileReadTest : public ::testing::TestWithParam<ReadCase> {};

// The values are compared as a whole, so a row also catches an edit that spills into fields it
// shouldn't touch. On a failure the text is shown with its line ends escaped, which makes a
// shifted line visible.
TEST_P(DropFileReadTest, GivesTheSessionValues) {
    const ReadCase& row = GetParam();
    const std::string text = Edited(row.file, row.edit);
    EXPECT_EQ(ReadDropFileValues(row.file.kind, text), With(row.file.values, row.difference))
        << ::testing::PrintToString(text);
}

// A template because ReadCase and FaultCase both name their tests by label. gtest wants such names
// unique within a table and made of letters, digits and underscores.
template <typename Case>
std::string Label(const ::testing::TestParamInfo<Case>& info) {
    return info.param.label;
}

// The edited TriBBS rows show how lenient this reader is: words on a number line move or blank
// values but raise no error. minutesLeft isn't among the differences of the shift row, since 60 is
// still read from "60 minutes".
INSTANTIATE_TEST_SUITE_P(
    TribbsSys, DropFileReadTest,
    ::testing::Values(
        ReadCase{"TriBbs", kTriBbsTribbs}, ReadCase{"Synchronet", kSbbsTribbs},
        // Line 13 alone says local; line 14 still gives the rate.
        ReadCase{"SynchronetLocal",
                 kSbbsTribbs,
                 {{{13, "0"}}},
                 [](SessionValues& v) { v.remote = false; }},
        // A number line with a word after it leaves the word as the next line, and every
        // later line is read one line late.
        ReadCase{"NumberThenWordShiftsLaterLines",
                 kTriBbsTribbs,
                 {{{7, "60 minutes"}}},
                 [](SessionValues& v) {
                     // The port now gets the 2 that the node line held.
                     v.commPort = 2;
                     v.flowControl = 0;
                     // The text of the line before the board's name in the unedited file.
                     v.boardName = "Y";
                     v.node.reset();
                     // The file has grown by one line, and a 19th line is read as the alias, so
                     // the sysop's name lands there.
                     v.callerAlias = "SYSOP NAME";
                 }},
        // A number line without a number reads as 0, and a node line without one is no node.
        ReadCase{"WordsWhereNumbersGo",
                 kTriBbsTribbs,
                 {{{7, "lots"}, {11, "X"}}},
                 [](SessionValues& v) {
                     // A DOOR32.SYS with a word in place of the minutes is refused; here the same
                     // mistake leaves the caller with no time.
                     v.minutesLeft = 0;
                     v.node.reset();
                 }}),
    Label<ReadCase>);

INSTANTIATE_TEST_SUITE_P(
    Door32Sys, DropFileReadTest,
    ::testing::Values(
        ReadCase{"SynchronetStdio", kSbbsStdioDoor32},
        ReadCase{"SynchronetSocketNative", kSbbsSocketDoor32}, ReadCase{"Wwiv", kWwivDoor32},
        ReadCase{"Enigma", kEnigmaDoor32},
        // A board's name that begins like a board software's is still the board's name.
        ReadCase{"EnigmaBoardNamedLikeSoftware",
                 kEnigmaDoor32,
                 {{{4, "WWIV Lovers"}}},
                 [](SessionValues& v) { v.boardName = "WWIV Lovers"; }},
        ReadCase{"Mystic", kMysticDoor32}, ReadCase{"MysticLocal", kMysticLocalDoor32},
        ReadCase{"MaximusNg", kMaxngDoor32}, ReadCase{"MaximusNgLocal", kMaxngLocalDoor32},
        ReadCase{"RateZeroIsLocal",
                 kSbbsStdioDoor32,
                 {{{3, "0"}}},
                 [](SessionValues& v) {
                     // Rate 0 is enough for a local session: comm type 0 and handle -1 are still
                     // those of the remote file.
                     v.remote = false;
                     v.baudRate = 0;
                     v.commPort = 0;
                 }}),
    Label<ReadCase>);

INSTANTIATE_TEST_SUITE_P(DoorSys, DropFileReadTest,
                         ::testing::Values(ReadCase{"Synchronet", kSbbsDoorSys},
                                           ReadCase{"SynchronetGap", kSbbsGapDoorSys},
                                           ReadCase{"SynchronetLocal",
                                                    kSbbsDoorSys,
                                                    {{{1, "COM0:"}}},
                                                    [](SessionValues& v) {
                                                        // Port 0 is enough to make the session local, and
                                                        // the rate stays at 38400.
                                                        v.remote = false;
                                                        v.commPort = 0;
                                                    }},
                                           ReadCase{"SynchronetAsciiCharset",
                                                    kSbbsDoorSys,
                                                    {{{20, "7E"}}},
                                                    [](SessionValues& v) { v.ansi = false; }},
                                           ReadCase{"Wwiv", kWwivDoorSys},
                                           ReadCase{"WwivLocal",
                                                    kWwivDoorSys,
                                                    {{{1, "COM0"}, {2, "0"}}},
                                                    [](SessionValues& v) {
                                                        v.remote = false;
                                                        v.baudRate = 0;
                                                        v.commPort = 0;
                                                    }},
                                           ReadCase{"Mystic", kMysticDoorSys},
                                           ReadCase{"Enigma", kEnigmaDoorSys},
                                           ReadCase{"MaximusNg", kMaxngDoorSys}),
                         Label<ReadCase>);

INSTANTIATE_TEST_SUITE_P(DorinfoDef, DropFileReadTest,
                         ::testing::Values(ReadCase{"Synchronet", kSbbsDorinfo},
                                           ReadCase{"SynchronetLocal",
                                                    kSbbsDorinfo,
                                                    {{{4, "COM0"}}},
                                                    [](SessionValues& v) {
                                                        // As with DOOR.SYS, port 0 alone means local, and
                                                        // the rate of the base stays.
                                                        v.remote = false;
                                                        v.commPort = 0;
                                                    }},
                                           ReadCase{"Wwiv", kWwivDorinfo},
                                           ReadCase{"WwivLocal",
                                                    kWwivDorinfo,
                                                    {{{4, "COM0"}, {5, "0 BAUD,N,8,1"}}},
                                                    [](SessionValues& v) {
                                                        v.remote = false;
                                                        v.baudRate = 0;
                                                        v.commPort = 0;
                                                    }},
                                           ReadCase{"Mystic", kMysticDorinfo},
                                           ReadCase{"Enigma", kEnigmaDorinfo},
                                           ReadCase{"MaximusNg", kMaxngDorinfo}),
                         Label<ReadCase>);

INSTANTIATE_TEST_SUITE_P(
    ChainTxt, DropFileReadTest,
    ::testing::Values(ReadCase{"Wwiv", kWwivChain},
                      ReadCase{"WwivLocal",
                               kWwivChain,
                               {{{15, "0"}, {20, "KB"}}},
                               [](SessionValues& v) {
                                   v.remote = false;
                                   v.baudRate = 0;
                               }},
                      ReadCase{"Synchronet", kSbbsChain},
                      // Synchronet says local on line 15 alone and keeps its rate on line 20.
                      ReadCase{"SynchronetLocal",
                               kSbbsChain,
                               {{{15, "0"}}},
                               [](SessionValues& v) { v.remote = false; }},
                      ReadCase{"Mystic", kMysticChain},
                      ReadCase{"MysticLocal",
                               kMysticChain,
                               {{{15, "0"}, {20, "KB"}}},
                               [](SessionValues& v) {
                                   // The time isn't affected: 2700 seconds and 45 minutes hold for
                                   // the local session too.
                                   v.remote = false;
                                   v.baudRate = 0;
                               }},
                      // A part minute left is not a minute.
                      ReadCase{"PartMinuteDropped",
                               kWwivChain,
                               {{{16, "      59.00"}}},
                               [](SessionValues& v) {
                                   // 59 / 60 drops to 0 minutes, while the seconds are kept in
                                   // full beside them.
                                   v.minutesLeft = 0;
                                   v.secondsLeft = 59;
                               }}),
    Label<ReadCase>);

// A sample spoiled by an edit, and the error it must raise. Each row changes a single line or cuts
// the file once, so the error can be traced to one cause.
struct FaultCase {
    const char* label;
    const BoardFile& file;
    Edit edit;
    // The full text, with kind, line number and cause. Outside TRIBBS.SYS, a cause that concerns a
    // line's contents quotes them.
    std::string error;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.file.sample;
}

class DropFileFaultTest : public ::testing::TestWithParam<FaultCase> {};

// Passes only if the read throws a RunTimeError whose text matches to the letter. An exception of
// another type isn't caught here and fails the test.
TEST_P(DropFileFaultTest, IsARunTimeErrorNamingTheLine) {
    const std::string text = Edited(GetParam().file, GetParam().edit);
    try {
        ReadDropFileValues(GetParam().file.kind, text);
        // Reached when nothing was thrown; without it a reader that accepts the text would pass.
        ADD_FAILURE() << "read without an error: " << ::testing::PrintToString(text);
    } catch (const RunTimeError& error) {
        EXPECT_EQ(error.what(), GetParam().error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    TribbsSys, DropFileFaultTest,
    ::testing::Values(FaultCase{"Empty",
                                kTriBbsTribbs,
                                {.keep = 0},
                                "TRIBBS.SYS line 1: the file ends before this line"},
                      FaultCase{"SeventeenLines",
                                kTriBbsTribbs,
                                {.keep = 17},
                                "TRIBBS.SYS line 18: the file ends before this line"},
                      FaultCase{"LevelOutOfRange",
                                kTriBbsTribbs,
                                {{{4, "40000"}}},
                                "TRIBBS.SYS line 4: number out of range"},
                      FaultCase{"RateOutOfRange",
                                kSbbsTribbs,
                                {{{14, "3000000000"}}},
                                "TRIBBS.SYS line 14: number out of range"}),
    Label<FaultCase>);

INSTANTIATE_TEST_SUITE_P(
    Door32Sys, DropFileFaultTest,
    ::testing::Values(FaultCase{"TenLines",
                                kWwivDoor32,
                                {.keep = 10},
                                "DOOR32.SYS line 11: the file ends before this line"},
                      FaultCase{"CommTypeUnknown",
                                kMysticDoor32,
                                {{{1, "3"}}},
                                "DOOR32.SYS line 1: \"3\" is not one of 0, 1, 2"},
                      FaultCase{"HandleNotANumber",
                                kSbbsSocketDoor32,
                                {{{2, "socket"}}},
                                "DOOR32.SYS line 2: \"socket\" is not a number"},
                      FaultCase{"LevelOutOfRange",
                                kEnigmaDoor32,
                                {{{8, "40000"}}},
                                "DOOR32.SYS line 8: \"40000\" is out of range"},
                      FaultCase{"MinutesNotANumber",
                                kMysticDoor32,
                                {{{9, "sixty"}}},
                                "DOOR32.SYS line 9: \"sixty\" is not a number"},
                      FaultCase{"MinutesEmpty",
                                kMysticDoor32,
                                {{{9, ""}}},
                                "DOOR32.SYS line 9: \"\" is not a number"},
                      // 3,000,000 seconds are 50,000 minutes, more than the session counts.
                      FaultCase{"WwivSecondsOutOfRange",
                                kWwivDoor32,
                                {{{9, "3000000"}}},
                                "DOOR32.SYS line 9: \"3000000\" is out of range as minutes"},
                      FaultCase{"EmulationUnknown",
                                kMaxngDoor32,
                                {{{10, "AVATAR"}}},
                                "DOOR32.SYS line 10: \"AVATAR\" is not one of 0, 1, ASCII, ANSI"}),
    Label<FaultCase>);

INSTANTIATE_TEST_SUITE_P(
    DoorSys, DropFileFaultTest,
    ::testing::Values(FaultCase{"NineteenLines",
                                kSbbsDoorSys,
                                {.keep = 19},
                                "DOOR.SYS line 20: the file ends before this line"},
                      FaultCase{"PortNotCom",
                                kSbbsDoorSys,
                                {{{1, "LPT1:"}}},
                                "DOOR.SYS line 1: \"LPT1:\" is not COM<n> or COM<n>:"},
                      FaultCase{"PortOutOfRange",
                                kMaxngDoorSys,
                                {{{1, "COM99999:"}}},
                                "DOOR.SYS line 1: \"99999\" is out of range"},
                      FaultCase{"LevelNotANumber",
                                kWwivDoorSys,
                                {{{15, "fifty"}}},
                                "DOOR.SYS line 15: \"fifty\" is not a number"},
                      FaultCase{"MinutesOutOfRange",
                                kMysticDoorSys,
                                {{{19, "99999"}}},
                                "DOOR.SYS line 19: \"99999\" is out of range"},
                      FaultCase{"GraphicsUnknown",
                                kEnigmaDoorSys,
                                {{{20, "RIP"}}},
                                "DOOR.SYS line 20: \"RIP\" is not one of GR, NG, 7E"},
                      FaultCase{
                          "LongGarbageShownInPart",
                          kSbbsDoorSys,
                          {{{2, std::string(60, 'x')}}},
                          "DOOR.SYS line 2: \"" + std::string(40, 'x') + "...\" is not a number"}),
    Label<FaultCase>);

INSTANTIATE_TEST_SUITE_P(
    DorinfoDef, DropFileFaultTest,
    ::testing::Values(FaultCase{"ElevenLines",
                                kWwivDorinfo,
                                {.keep = 11},
                                "DORINFOn.DEF line 12: the file ends before this line"},
                      FaultCase{"PortNotCom",
                                kMysticDorinfo,
                                {{{4, "COMX"}}},
                                "DORINFOn.DEF line 4: \"COMX\" is not COM<n> or COM<n>:"},
                      FaultCase{"RateNotANumber",
                                kSbbsDorinfo,
                                {{{5, "FAST BAUD,N,8,1"}}},
                                "DORINFOn.DEF line 5: \"FAST\" is not a number"},
                      FaultCase{"GraphicsUnknown",
                                kEnigmaDorinfo,
                                {{{10, "3"}}},
                                "DORINFOn.DEF line 10: \"3\" is not one of 0, 1, 2"},
                      FaultCase{"LevelOutOfRange",
                                kMaxngDorinfo,
                                {{{11, "-40000"}}},
                                "DORINFOn.DEF line 11: \"-40000\" is out of range"}),
    Label<FaultCase>);

// A number has to fill its line: the letter O in 5O and the s after 3540.00 are refused, whereas
// TRIBBS.SYS takes the 60 of "60 minutes". Blanks before the seconds are taken off first, which is
// why the error quotes "3540.00s" without them.
INSTANTIATE_TEST_SUITE_P(
    ChainTxt, DropFileFaultTest,
    ::testing::Values(FaultCase{"TwentyOneLines",
                                kMysticChain,
                                {.keep = 21},
                                "CHAIN.TXT line 22: the file ends before this line"},
                      FaultCase{"LevelNotANumber",
                                kSbbsChain,
                                {{{11, "5O"}}},
                                "CHAIN.TXT line 11: \"5O\" is not a number"},
                      FaultCase{"RemoteUnknown",
                                kWwivChain,
                                {{{15, "2"}}},
                                "CHAIN.TXT line 15: \"2\" is not one of 0, 1"},
                      FaultCase{"SecondsNotANumber",
                                kWwivChain,
                                {{{16, "    3540.00s"}}},
                                "CHAIN.TXT line 16: \"3540.00s\" is not a number"},
                      FaultCase{"RateNotANumber",
                                kMysticChain,
                                {{{20, "LOCAL"}}},
                                "CHAIN.TXT line 20: \"LOCAL\" is not a number"}),
    Label<FaultCase>);

// Boards end lines with CR LF or LF; a file whose lines end either way, or both, reads alike.
TEST(DropFileReadTest, EveryLineEndReadsAlike) {
    // The BoardFile constants are listed by hand, so a new one has to be added here to be covered.
    // Pointers avoid copying the values.
    for (const BoardFile* file :
         {&kTriBbsTribbs, &kSbbsTribbs,       &kSbbsStdioDoor32, &kSbbsSocketDoor32,
          &kWwivDoor32,   &kEnigmaDoor32,     &kMysticDoor32,    &kMysticLocalDoor32,
          &kMaxngDoor32,  &kMaxngLocalDoor32, &kSbbsDoorSys,     &kSbbsGapDoorSys,
          &kWwivDoorSys,  &kMysticDoorSys,    &kEnigmaDoorSys,   &kMaxngDoorSys,
          &kSbbsDorinfo,  &kWwivDorinfo,      &kMysticDorinfo,   &kEnigmaDorinfo,
          &kMaxngDorinfo, &kWwivChain,        &kSbbsChain,       &kMysticChain}) {
        // Split once into lines, then joined again in three ways, so the three texts differ in
        // nothing but their line ends.
        const SampleLines lines = LinesOf(BoardSample(file->sample));
        std::string crLf;
        std::string lf;
        std::string mixed;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string text(LineText(lines[i]));
            crLf += text + "\r\n";
            lf += text + "\n";
            mixed += text + (i % 2 == 0 ? "\r\n" : "\n");
        }
        // The CR LF reading is the yardstick. It isn't compared with file->values; the table tests
        // do that with the sample as it stands.
        const SessionValues values = ReadDropFileValues(file->kind, crLf);
        EXPECT_EQ(ReadDropFileValues(file->kind, lf), values) << file->sample;
        EXPECT_EQ(ReadDropFileValues(file->kind, mixed), values) << file->sample;
    }
}

// Reading stops at the file's last byte or its first Ctrl-Z, whatever the kind.
TEST(DropFileReadTest, NothingAfterACtrlZIsRead) {
    const SampleLines lines = LinesOf(BoardSample(kMysticChain.sample));
    const std::string text = TextOf(SampleLines(lines.begin(), lines.begin() + 21)) + "\x1a" +
                             TextOf(SampleLines(lines.begin() + 21, lines.end()));
    EXPECT_THROW(ReadDropFileValues(DropFileKind::kChainTxt, text), RunTimeError);
}

}  // namespace
}  // namespace quivex
