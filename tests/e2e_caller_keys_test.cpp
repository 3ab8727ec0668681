/*
 * Each test plays a call twice on newly written boards, once with the plain keys and once with the
 * variant under test, and passes when the caller is sent the same bytes and the sysop's screen
 * ends with the same rows. Call does the work for every suite: it sets up the board, plays the
 * steps, waits for a clean exit and returns a CallRecord to compare. Before the second call, a
 * test counts Bobby's line in the first record, so that two equally broken sessions can't pass as
 * equal. The suites run over both styles and two kinds of handover.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/board_call.h"

// Enter and Backspace as the caller's terminal sends them: each form of Enter, and byte 127 for
// Backspace, give the caller exactly what CR and byte 8 give.

namespace quivex::testing {
namespace {

// Must stay above kEnterSession and kRubouts, which read it while they are being built: objects at
// namespace scope in one source file are initialised in the order they are defined.
const std::string kPrompt = kLongPrompt;
constexpr char kDel = 127;
constexpr char kBackspace = 8;

struct Style {
    const char* name;
    const char* ansiLine;  // line 6 of the drop file
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Style.
// Without it a failure would show the parameter as raw bytes.
void PrintTo(const Style& style, std::ostream* out) {
    *out << style.name;
}
const Style kStyles[] = {{"Ansi", "Y"}, {"Plain", "N"}};

void WriteBoard(TempBoard& board, const Style& style) {
    board.WriteStandardConfig("10");
    DropFileValues drop;
    drop.ansi = style.ansiLine;
    board.WriteDropFile(drop);
    board.WriteUsers(PagedBoardUsers());
}

// What the caller was sent, and what the sysop's screen showed at the end (nothing without one).
struct CallRecord {
    std::string sent;
    std::vector<std::string> sysopRows;
};

// The board is built anew for each call, so nothing one call leaves in its files can reach the
// next. It is declared before the BoardCall and so outlives it.
CallRecord Call(const Style& style, Handover handover, const std::vector<CallerStep>& steps) {
    TempBoard board;
    WriteBoard(board, style);
    BoardCall call(board, handover);
    // EXPECT rather than ASSERT, because a fatal assertion can only return from a void function. A
    // failed step therefore still goes on to the exit check and yields a record.
    EXPECT_TRUE(Play(call.Caller(), steps));
    EXPECT_EQ(call.WaitForExit(), ExitStatus::Exited(0)) << call.Caller().Dump();
    CallRecord record{call.Caller().Received(), {}};
    // With no sysop the rows stay empty in both records, and the comparison of the screens then
    // holds trivially.
    if (call.Sysop() != nullptr) {
        record.sysopRows = call.Sysop()->Screen().NonBlankRows();
    }
    return record;
}

// ---------------------------------------------------------------------------------------------

const std::vector<CallerStep> kEnterSession = SearchesAPauseAndTheQuit(kPrompt);

class E2eCallerEnter : public ::testing::TestWithParam<std::tuple<Style, EnterForm, Handover>> {};

TEST_P(E2eCallerEnter, EachFormIsOneEnterAndTheCallerIsSentWhatACarriageReturnGets) {
    const auto& [style, enter, handover] = GetParam();
    const CallRecord expected = Call(style, handover, kEnterSession);
    // Stops the test before the second call if the plain session didn't list him twice.
    ASSERT_EQ(TimesIn(expected.sent, BobbysLine()), 2u) << "both searches, and no second page";

    const CallRecord got = Call(style, handover, WithEnter(kEnterSession, enter.bytes));

    EXPECT_TRUE(SameBytes(expected.sent, got.sent));
    EXPECT_EQ(got.sysopRows, expected.sysopRows) << "the sysop's screen";
}

// The first argument is left empty, so the test names get no prefix.
INSTANTIATE_TEST_SUITE_P(
    , E2eCallerEnter,
    ::testing::Combine(::testing::ValuesIn(kStyles), ::testing::ValuesIn(EnterForms()),
                       ::testing::Values(Handover::kBoardPty, Handover::kDevice)),
    [](const ::testing::TestParamInfo<std::tuple<Style, EnterForm, Handover>>& param) {
        // The joined parts must be unique within the suite and hold only letters, digits and
        // underscores, or GoogleTest rejects the name.
        return std::string(std::get<0>(param.param).name) + std::get<1>(param.param).name +
               NameOf(std::get<2>(param.param));
    });

// The byte that follows a CR on the line, sent on its own after the door has taken the line.
struct LateByte {
    const char* name;
    std::string byte;
};
void PrintTo(const LateByte& late, std::ostream* out) {
    *out << late.name;
}
// The NUL needs the count constructor: a string built from the literal "\0" would stop at the
// terminator and be empty.
const LateByte kLateBytes[] = {{"Lf", "\n"}, {"Nul", std::string(1, '\0')}};

class E2eCallerLateEnterByte
    : public ::testing::TestWithParam<std::tuple<Style, LateByte, Handover>> {};

TEST_P(E2eCallerLateEnterByte, BelongsToTheEnterBeforeItAndIsNeitherEchoedNorKept) {
    const auto& [style, late, handover] = GetParam();
    const CallRecord expected = Call(style, handover, kEnterSession);
    // After the search, the page pause and its answer: the door has the line and has answered.
    std::vector<CallerStep> steps;
    for (const CallerStep& step : kEnterSession) {
        steps.push_back(step);
        // The whole of keys is compared, so these strings must match the session's steps exactly.
        // A step that matches none of them goes through with no late byte.
        if (step.keys == "$bobby\r" || step.keys == "#0+\r" || step.keys == "n\r") {
            // A step of its own keeps the byte apart from the CR: "$bobby\r" is followed by a
            // separate "\n" or NUL.
            steps.push_back({late.byte, ""});
        }
    }

    const CallRecord got = Call(style, handover, steps);

    EXPECT_TRUE(SameBytes(expected.sent, got.sent));
    EXPECT_EQ(got.sysopRows, expected.sysopRows) << "the sysop's screen";
}

INSTANTIATE_TEST_SUITE_P(
    , E2eCallerLateEnterByte,
    ::testing::Combine(::testing::ValuesIn(kStyles), ::testing::ValuesIn(kLateBytes),
                       ::testing::Values(Handover::kBoardPty, Handover::kDevice)),
    [](const ::testing::TestParamInfo<std::tuple<Style, LateByte, Handover>>& param) {
        return std::string(std::get<0>(param.param).name) + std::get<1>(param.param).name +
               NameOf(std::get<2>(param.param));
    });

// ---------------------------------------------------------------------------------------------

// Keys with byte 127 for Backspace, and how often the session lists ROBERT BROWN.
struct Rubout {
    const char* name;
    std::vector<CallerStep> steps;
    std::size_t bobbyListed;
};
void PrintTo(const Rubout& rubout, std::ostream* out) {
    *out << rubout.name;
}

// In "MendsASlip" the rubout takes the x from "$bobx", and "by" completes "$bobby"; "smith" is
// followed by five rubouts for its five letters. At the page pause "x", rubout, "n" leaves "n",
// and no search is made, hence the count of 0. The literals are split before "by" because a hex
// escape takes in every hex digit after it, and b is one.
const Rubout kRubouts[] = {
    {"MendsASlip",
     {{"", kPrompt},
      {"$bobx\x7f"
       "by\r",
       kPrompt},
      {"q\r", kQuitFarewell}},
     1},
    {"OnAnEmptyLineDoesNothing",
     {{"", kPrompt}, {"\x7f\x7f$bobby\r", kPrompt}, {"q\r", kQuitFarewell}},
     1},
    {"RubsOutAWholeQuery",
     {{"", kPrompt}, {"smith\x7f\x7f\x7f\x7f\x7f$bobby\r", kPrompt}, {"q\r", kQuitFarewell}},
     1},
    {"MixedWithByte8",
     {{"", kPrompt},
      {"$bobxx\x08\x7f"
       "by\r",
       kPrompt},
      {"q\r", kQuitFarewell}},
     1},
    {"AtThePagePause",
     {{"", kPrompt}, {"#0+\r", kMorePrompt}, {"x\x7fn\r", kPrompt}, {"q\r", kQuitFarewell}},
     0},
};

// The same steps with byte 8 for every Backspace.
std::vector<CallerStep> WithByte8(std::vector<CallerStep> steps) {
    // The steps came in by value, so the caller's own keep byte 127 for the second call. A mixed
    // "\x08\x7f" becomes two bytes of 8.
    for (CallerStep& step : steps) {
        std::replace(step.keys.begin(), step.keys.end(), kDel, kBackspace);
    }
    return steps;
}

class E2eCallerBackspace : public ::testing::TestWithParam<std::tuple<Style, Rubout, Handover>> {};

TEST_P(E2eCallerBackspace, Byte127RubsOutAsByte8Does) {
    const auto& [style, rubout, handover] = GetParam();
    const CallRecord expected = Call(style, handover, WithByte8(rubout.steps));
    // Shows that byte 8 itself edits the line as the case intends, before byte 127 is held to it.
    ASSERT_EQ(TimesIn(expected.sent, BobbysLine()), rubout.bobbyListed) << "with byte 8";

    const CallRecord got = Call(style, handover, rubout.steps);

    EXPECT_TRUE(SameBytes(expected.sent, got.sent));
    EXPECT_EQ(got.sysopRows, expected.sysopRows) << "the sysop's screen";
}

INSTANTIATE_TEST_SUITE_P(
    , E2eCallerBackspace,
    ::testing::Combine(::testing::ValuesIn(kStyles), ::testing::ValuesIn(kRubouts),
                       ::testing::Values(Handover::kBoardPty, Handover::kDevice)),
    [](const ::testing::TestParamInfo<std::tuple<Style, Rubout, Handover>>& param) {
        return std::string(std::get<0>(param.param).name) + std::get<1>(param.param).name +
               NameOf(std::get<2>(param.param));
    });

// ---------------------------------------------------------------------------------------------

class E2eCallerKeysNotText : public ::testing::TestWithParam<std::tuple<Style, Handover>> {};

// Cursor, function and editing keys and control bytes in a query give the caller, and the
// sysop, what the query typed without them gives.
TEST_P(E2eCallerKeysNotText, AreTakenOutOfTheLineUnseen) {
    const auto& [style, handover] = GetParam();
    // Both calls share the opening and the quit, so the query is their only difference.
    const auto steps = [](const std::string& query) {
        return std::vector<CallerStep>{{"", kPrompt}, {query, kPrompt}, {"q\r", kQuitFarewell}};
    };
    const CallRecord expected = Call(style, handover, steps("$bobby\r"));
    ASSERT_EQ(TimesIn(expected.sent, BobbysLine()), 1u);

    // Without cursor up, cursor left, form feed, F1, Delete and tab, what remains is "$bo", "b"
    // and "by", which is "$bobby". A sequence only partly removed would leave characters such as
    // "[A" or "3~" in the query. The literal is split after "\x0c" so that the b isn't read as
    // part of the escape.
    const CallRecord got = Call(style, handover,
                                steps("$bo\x1b[A\x1b[D\x0c"
                                      "b\x1bOP\x1b[3~\tby\r"));

    EXPECT_TRUE(SameBytes(expected.sent, got.sent));
    EXPECT_EQ(got.sysopRows, expected.sysopRows) << "the sysop's screen";
}

INSTANTIATE_TEST_SUITE_P(, E2eCallerKeysNotText,
                         ::testing::Combine(::testing::ValuesIn(kStyles),
                                            ::testing::Values(Handover::kBoardPty,
                                                              Handover::kDevice)),
                         [](const ::testing::TestParamInfo<std::tuple<Style, Handover>>& param) {
                             return std::string(std::get<0>(param.param).name) +
                                    NameOf(std::get<1>(param.param));
                         });

}  // namespace
}  // namespace quivex::testing
