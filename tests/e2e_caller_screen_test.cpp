#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/board_call.h"

// The caller's screen is the sysop's: after every step of a session, an ANSI caller's terminal
// of 80x25 or 80x24 (the door's bytes read as code page 437) shows the rows the sysop's screen
// shows, in the same order; a caller's terminal one row shorter may have lost the top row.

namespace quivex::testing {
namespace {

constexpr char kBoardName[] = "Test Board";

::testing::AssertionResult SameRows(const TerminalScreen& sysop, const TerminalScreen& caller,
                                    bool callerIsShorter) {
    const std::vector<std::string> sysopRows = sysop.NonBlankRows();
    const std::vector<std::string> callerRows = caller.NonBlankRows();
    if (callerRows == sysopRows) {
        return ::testing::AssertionSuccess();
    }
    if (callerIsShorter && !sysopRows.empty() &&
        callerRows == std::vector<std::string>(sysopRows.begin() + 1, sysopRows.end())) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "the sysop's " << sysop.Dump() << "the caller's " << caller.Dump();
}

struct CallerScreenCase {
    Handover handover;
    int rows;  // of the caller's terminal
};

class E2eCallerScreen : public ::testing::TestWithParam<CallerScreenCase> {
protected:
    TempBoard board;
    std::unique_ptr<BoardCall> call;
    TerminalScreen callerScreen{Charset::kCp437, GetParam().rows};
    std::size_t callerBytesShown = 0;

    void Start(const char* securityLevel) {
        board.WriteStandardConfig("10");
        DropFileValues drop;
        drop.securityLevel = securityLevel;
        board.WriteDropFile(drop);
        board.WriteUsers(PagedBoardUsers());
        call = std::make_unique<BoardCall>(board, GetParam().handover);
    }

    // The caller's terminal, shown everything the caller was sent so far.
    const TerminalScreen& Caller() {
        const std::string& received = call->Caller().Received();
        callerScreen.Feed(std::string_view(received).substr(callerBytesShown));
        callerBytesShown = received.size();
        return callerScreen;
    }
    const TerminalScreen& Sysop() { return call->Sysop()->Screen(); }
    ::testing::AssertionResult SameRowsOnBoth() {
        return SameRows(Sysop(), Caller(), GetParam().rows < TerminalScreen::kRows);
    }

    // Types the keys and waits for the answer on the caller's line; then both screens must
    // come to show the same rows.
    void Step(const std::string& keys, const std::string& until) {
        SCOPED_TRACE(::testing::Message() << "after " << ::testing::PrintToString(keys));
        ASSERT_TRUE(Play(call->Caller(), {{keys, until}}));
        call->Sysop()->WaitUntil([this](const TerminalScreen&) { return SameRowsOnBoth(); });
        ASSERT_TRUE(SameRowsOnBoth());
    }

    // The row the caller's cursor is in.
    std::string CursorRow() { return Caller().RowText(Caller().Cursor().first); }

    void Quit() {
        SCOPED_TRACE("after the quit");
        call->Caller().Type("q\r");
        ASSERT_EQ(call->WaitForExit(), ExitStatus::Exited(0)) << Caller().Dump();
        EXPECT_TRUE(SameRowsOnBoth());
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

TEST_P(E2eCallerScreen, AQueryThatWrapsIsErasedWholeAndBackspaceGoesBackOverTheWrap) {
    ASSERT_NO_FATAL_FAILURE(Start("50"));  // the long prompt: sixty columns
    const std::string prompt = kLongPrompt;
    ASSERT_NO_FATAL_FAILURE(Step("", prompt));

    // Twenty-two letters reach the next row; both rows go before the header.
    ASSERT_NO_FATAL_FAILURE(Step("mary elizabeth smith x\r", prompt));
    EXPECT_FALSE(Caller().Shows("mary")) << Caller().Dump();
    EXPECT_FALSE(Sysop().Shows("mary")) << Sysop().Dump();
    EXPECT_EQ(Caller().NonBlankRows().front(), kColumnHeader) << Caller().Dump();

    // Eight Backspaces from five letters into the second row back into the first.
    ASSERT_NO_FATAL_FAILURE(Step("abcdefghijklmnopqrstuvwxy\b\b\b\b\b\b\b\bZ", "Z"));
    EXPECT_EQ(CursorRow(), prompt + "abcdefghijklmnopqZ") << Caller().Dump();
    EXPECT_EQ(Caller().Cursor().second, 79) << Caller().Dump();
    ASSERT_NO_FATAL_FAILURE(Step("\r", prompt));

    // A line that ends in column 80, where the terminal holds the wrap back: the Backspace
    // blanks that column, and the next letter takes it.
    ASSERT_NO_FATAL_FAILURE(Step(std::string(20, 'k') + "\bj", "j"));
    EXPECT_EQ(CursorRow(), prompt + std::string(19, 'k') + "j") << Caller().Dump();
    ASSERT_NO_FATAL_FAILURE(Step("\b\b", "\x1b[1D \x1b[1D"));
    EXPECT_EQ(CursorRow(), prompt + std::string(18, 'k')) << Caller().Dump();
    EXPECT_EQ(Caller().Cursor().second, 79) << Caller().Dump();
    ASSERT_NO_FATAL_FAILURE(Step("\r", prompt));

    // Three rows, typed back to two letters on the first and sent.
    ASSERT_NO_FATAL_FAILURE(Step(std::string(120, 'w') + std::string(118, '\b') + "x", "x"));
    EXPECT_EQ(CursorRow(), prompt + "wwx") << Caller().Dump();
    ASSERT_NO_FATAL_FAILURE(Step("\r", prompt));
    EXPECT_FALSE(Caller().Shows("www")) << Caller().Dump();
    ASSERT_NO_FATAL_FAILURE(Quit());
}

INSTANTIATE_TEST_SUITE_P(, E2eCallerScreen,
                         ::testing::Values(CallerScreenCase{Handover::kDevice, 25},
                                           CallerScreenCase{Handover::kStandardIo, 25},
                                           CallerScreenCase{Handover::kDevice, 24},
                                           CallerScreenCase{Handover::kStandardIo, 24}),
                         [](const ::testing::TestParamInfo<CallerScreenCase>& param) {
                             return std::string(NameOf(param.param.handover)) + "At80x" +
                                    std::to_string(param.param.rows);
                         });

}  // namespace
}  // namespace quivex::testing
