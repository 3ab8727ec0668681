#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/board_call.h"

// The caller's screen is the sysop's: after every step of a session, an ANSI caller's terminal
// of 80x25 (the door's bytes read as code page 437) shows the rows the sysop's screen shows, in
// the same order.

namespace quivex::testing {
namespace {

constexpr char kBoardName[] = "Test Board";

// Whether the caller's rows are the sysop's; a row that only the sysop's screen still shows is
// allowed when it is `lost` (the caller's terminal blanked it, the sysop's did not).
::testing::AssertionResult SameRows(const TerminalScreen& sysop, const TerminalScreen& caller,
                                    const std::optional<std::string>& lost) {
    const std::vector<std::string> sysopRows = sysop.NonBlankRows();
    const std::vector<std::string> callerRows = caller.NonBlankRows();
    if (callerRows == sysopRows) {
        return ::testing::AssertionSuccess();
    }
    for (std::size_t i = 0; lost && i < sysopRows.size(); ++i) {
        std::vector<std::string> without = sysopRows;
        without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
        if (sysopRows[i] == *lost && without == callerRows) {
            return ::testing::AssertionSuccess();
        }
    }
    return ::testing::AssertionFailure()
           << "the sysop's " << sysop.Dump() << "the caller's " << caller.Dump();
}

class E2eCallerScreen : public ::testing::TestWithParam<Handover> {
protected:
    TempBoard board;
    std::unique_ptr<BoardCall> call;
    // A row the caller's terminal has blanked and the sysop's still shows.
    std::optional<std::string> lost;

    void Start(const char* securityLevel) {
        board.WriteStandardConfig("10");
        DropFileValues drop;
        drop.securityLevel = securityLevel;
        board.WriteDropFile(drop);
        board.WriteUsers(PagedBoardUsers());
        call = std::make_unique<BoardCall>(board, GetParam());
    }

    const TerminalScreen& Caller() { return call->Caller().Screen(); }
    const TerminalScreen& Sysop() { return call->Sysop()->Screen(); }

    // Types the keys and waits for the answer on the caller's line; then both screens must
    // come to show the same rows.
    void Step(const std::string& keys, const std::string& until) {
        SCOPED_TRACE(::testing::Message() << "after " << ::testing::PrintToString(keys));
        ASSERT_TRUE(Play(call->Caller(), {{keys, until}}));
        call->Sysop()->WaitUntil(
            [this](const TerminalScreen&) { return SameRows(Sysop(), Caller(), lost); });
        ASSERT_TRUE(SameRows(Sysop(), Caller(), lost));
    }

    void Quit() {
        SCOPED_TRACE("after the quit");
        call->Caller().Type("q\r");
        ASSERT_EQ(call->WaitForExit(), ExitStatus::Exited(0)) << Caller().Dump();
        EXPECT_TRUE(SameRows(Sysop(), Caller(), lost));
        const int farewellRow = Caller().RowWith(kQuitFarewell);
        ASSERT_NE(farewellRow, 0) << Caller().Dump();
        EXPECT_TRUE(
            ShowsFarewellLine(Caller(), farewellRow, std::string(kQuitFarewell) + kBoardName));
    }
};

TEST_P(E2eCallerScreen, ShowsTheSysopsRowsAfterEveryStepOfASession) {
    ASSERT_NO_FATAL_FAILURE(Start("50"));
    const std::string prompt = kLongPrompt;

    ASSERT_NO_FATAL_FAILURE(Step("", prompt));
    ASSERT_NO_FATAL_FAILURE(Step("$bobby\r", prompt));  // a search with a hit
    EXPECT_TRUE(Caller().Shows(BobbysLine())) << Caller().Dump();
    ASSERT_NO_FATAL_FAILURE(Step("xylophone\r", prompt));  // one without
    ASSERT_NO_FATAL_FAILURE(Step("h\r", prompt));
    ASSERT_NO_FATAL_FAILURE(Step("ab\r", prompt));     // too short
    ASSERT_NO_FATAL_FAILURE(Step("aeiou\r", prompt));  // no sound key
    ASSERT_NO_FATAL_FAILURE(Step("#0+\r", kMorePrompt));
    ASSERT_NO_FATAL_FAILURE(Step("\r", prompt));  // the next page, on a cleared screen
    EXPECT_EQ(Caller().RowText(1), kColumnHeader) << Caller().Dump();
    ASSERT_NO_FATAL_FAILURE(Step("#0+\r", kMorePrompt));
    ASSERT_NO_FATAL_FAILURE(Step("n\r", prompt));
    ASSERT_NO_FATAL_FAILURE(Quit());
}

TEST_P(E2eCallerScreen, ASecuritySearchRefusedForWantOfTheLevelKeepsTheRowAboveOnBothScreens) {
    ASSERT_NO_FATAL_FAILURE(Start("5"));
    const std::string prompt = kShortPrompt;
    ASSERT_NO_FATAL_FAILURE(Step("", prompt));
    ASSERT_NO_FATAL_FAILURE(Step("h\r", prompt));

    // The refusal erases the typed line once: the help's last row stays above the prompt.
    const int typedRow = Caller().Cursor().first;
    const std::string above = Caller().RowText(typedRow - 1);
    ASSERT_FALSE(above.empty()) << Caller().Dump();
    const int bells = Caller().Bells();
    ASSERT_NO_FATAL_FAILURE(Step("#50\r", prompt));
    ASSERT_NO_FATAL_FAILURE(Step("#50\r", prompt));
    EXPECT_EQ(Caller().RowText(typedRow - 1), above) << Caller().Dump();
    EXPECT_EQ(Caller().RowText(typedRow), prompt) << Caller().Dump();
    EXPECT_EQ(Caller().Bells(), bells + 2) << "the caller hears each refusal";
    ASSERT_NO_FATAL_FAILURE(Quit());
}

INSTANTIATE_TEST_SUITE_P(, E2eCallerScreen,
                         ::testing::Values(Handover::kDevice, Handover::kStandardIo),
                         [](const ::testing::TestParamInfo<Handover>& param) {
                             return std::string(NameOf(param.param));
                         });

}  // namespace
}  // namespace quivex::testing
