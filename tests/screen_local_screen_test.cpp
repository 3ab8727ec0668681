/*
 * Checks where text lands on an 80x25 screen, first on the screen model alone and then through the
 * session's output operations and whole door runs. The model writes to a fake console, and the
 * tests read cells, rows and cursor back from that console, so the model's own idea of its
 * position is checked against what is shown. Much of it turns on a full row: the cursor rests in
 * column 80 and the move down waits for the next byte. The later tests depend on that rule when
 * they erase a typed line that fills or overruns its row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/local_screen.h"
#include "session/session.h"
#include "support/door_fixture.h"
#include "terminal/screens.h"
#include "tests/support/fake_platform.h"

namespace quivex {
namespace {

// The screen model over the fake 80x25 console.
class LocalScreenTest : public ::testing::Test {
protected:
    // Declared before the screen, which is constructed from it: members are built in this order
    // and destroyed in reverse.
    platform::fake::FakeConsole console;
    LocalScreen screen{console};

    // The model and the console each keep a cursor. Comparing both with the same numbers catches
    // the two drifting apart, even when one of them is right.
    void ExpectCursorAt(int row, int column) const {
        EXPECT_EQ(screen.Row(), row);
        EXPECT_EQ(screen.Column(), column);
        EXPECT_EQ(console.CursorRow(), row);
        EXPECT_EQ(console.CursorColumn(), column);
    }
};

// Many cases end their rows with an empty string, which checks that nothing spilled onto the row
// below the text. The number of writes matters too, since a text is placed as a unit: the same
// bytes in two writes can land elsewhere.
struct WriteCase {
    const char* label;
    std::vector<std::string> writes;  // one Write each
    std::vector<std::string> rows;    // rows 1.. as shown, trailing blanks dropped
    int row;
    int column;
};

// GoogleTest finds this by argument lookup and prints the label for a failing case in place of the
// struct's raw bytes.
void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.label;
}

class ScreenWriteTest : public LocalScreenTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(ScreenWriteTest, PlacesEveryByteByTheRowRules) {
    for (const std::string& text : GetParam().writes) {
        screen.Write(text);
    }
    for (std::size_t i = 0; i < GetParam().rows.size(); ++i) {
        EXPECT_EQ(console.RowText(static_cast<int>(i) + 1), GetParam().rows[i]) << "row " << i + 1;
    }
    ExpectCursorAt(GetParam().row, GetParam().column);
}

// Six more columns fill this row exactly, 74 + 6 = 80, while seven make 81 and send the whole
// second text to the next row.
const std::string k74(74, 'a');
const std::string k80(80, 'x');

// A text too long for the rest of its row moves down whole, but one that starts in column 1 gains
// nothing by moving and wraps instead: 85 bytes give 80 and 5, with the cursor in column 6. After
// exactly 80 the cursor stays at row 1, column 80. A carriage return then leads to row 2, not row
// 3, so a full row is not followed by an empty one.
INSTANTIATE_TEST_SUITE_P(
    Writes, ScreenWriteTest,
    ::testing::Values(
        WriteCase{"Text", {"abc"}, {"abc", ""}, 1, 4},
        WriteCase{"TextThatFitsContinuesTheRow", {"abc", "def"}, {"abcdef", ""}, 1, 7},
        WriteCase{"TextThatFitsExactly", {k74, "bbbbbb"}, {k74 + "bbbbbb", ""}, 1, 80},
        WriteCase{
            "TextTooLongForTheRestStartsTheNextRow", {k74, "bbbbbbb"}, {k74, "bbbbbbb", ""}, 2, 8},
        WriteCase{"CarriageReturnEndsTheRow", {"ab\rcd"}, {"ab", "cd", ""}, 2, 3},
        WriteCase{"CarriageReturnAlone", {"ab", "\r", "cd"}, {"ab", "cd", ""}, 2, 3},
        WriteCase{"TwoCarriageReturnsLeaveAnEmptyRow", {"ab\r\rcd"}, {"ab", "", "cd"}, 3, 3},
        WriteCase{"LineFeedIsAGlyph", {"a\nb"}, {"a\nb", ""}, 1, 4},
        WriteCase{"WritingPastColumn80Wraps",
                  {std::string(100, 'w')},
                  {std::string(80, 'w'), std::string(20, 'w'), ""},
                  2,
                  21},
        WriteCase{"LongTextFromColumn1IsNotPushedDown",
                  {std::string(85, 'w')},
                  {std::string(80, 'w'), "wwwww", ""},
                  2,
                  6},
        WriteCase{"FullRowThenTextWraps", {k80, "y"}, {k80, "y", ""}, 2, 2},
        WriteCase{"FullRowThenCarriageReturnInOneText", {k80 + "\ry"}, {k80, "y", ""}, 2, 2},
        WriteCase{"FullRowThenCarriageReturn", {k80, "\r", "y"}, {k80, "y", ""}, 2, 2},
        WriteCase{"EmptyTextChangesNothing", {"ab", ""}, {"ab"}, 1, 3}),
    [](const auto& param) { return std::string(param.param.label); });

// The screen interprets no escape sequences: ESC and the four characters after it take five cells
// of their own. The next string needs its explicit length of 3 because its middle byte is NUL.
// Colour 21 is 16 + 5, so its low four bits leave 5.
TEST_F(LocalScreenTest, KeepsEveryByteWithItsColour) {
    screen.SetColour(5);
    screen.Write("\x1b[37m");
    screen.SetColour(3);
    screen.Write(std::string("\xb3\x00\xff", 3));
    screen.SetColour(21);  // only the foreground's four bits count
    screen.Write("m");
    const std::vector<std::pair<int, int>> cells = {
        {27, 5}, {'[', 5}, {'3', 5}, {'7', 5}, {'m', 5}, {0xB3, 3}, {0, 3}, {0xFF, 3}, {'m', 5}};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const platform::fake::Cell& cell = console.At(1, static_cast<int>(i) + 1);
        EXPECT_EQ(cell.glyph, cells[i].first) << "column " << i + 1;
        EXPECT_EQ(cell.colour, cells[i].second) << "column " << i + 1;
    }
    EXPECT_EQ(screen.Colour(), 5);
}

TEST_F(LocalScreenTest, ScrollsUpFromTheBottomRow) {
    for (int line = 1; line <= 26; ++line) {
        screen.Write("line " + std::to_string(line) + "\r");
    }
    EXPECT_EQ(console.RowText(1), "line 3");
    EXPECT_EQ(console.RowText(23), "line 25");
    EXPECT_EQ(console.RowText(24), "line 26");
    EXPECT_EQ(console.RowText(25), "");
    ExpectCursorAt(25, 1);
}

// Twenty-four line ends bring the cursor to row 25. The 80 letters fill it without scrolling, and
// it is the c that scrolls them up to row 24.
TEST_F(LocalScreenTest, WrappingOnTheBottomRowScrolls) {
    for (int line = 1; line < 25; ++line) {
        screen.WriteLine({});
    }
    screen.Write(std::string(80, 'b') + "cd");
    EXPECT_EQ(console.RowText(24), std::string(80, 'b'));
    EXPECT_EQ(console.RowText(25), "cd");
    ExpectCursorAt(25, 3);
}

// The line end uses up the wrap still pending from column 80. Taking both the wrap and the line
// end would leave the cursor on row 3.
TEST_F(LocalScreenTest, LineEndAfterAFullRowMovesDownOneRow) {
    screen.Write(std::string(80, 'x'));
    screen.WriteLine({});
    ExpectCursorAt(2, 1);
}

// After "\rab" the cursor is at row 2, column 3. Three moves left pass columns 2 and 1 and then go
// over the edge to row 1, column 80. Moving up from row 1 does nothing and keeps the column.
TEST_F(LocalScreenTest, CursorMovesStayOnTheScreen) {
    screen.CursorUp();
    ExpectCursorAt(1, 1);
    screen.Write("\rab");
    screen.CursorLeft();
    ExpectCursorAt(2, 2);
    screen.CursorLeft();
    screen.CursorLeft();
    ExpectCursorAt(1, 80);
    screen.CursorUp();
    ExpectCursorAt(1, 80);
}

TEST_F(LocalScreenTest, ClearBlanksEveryRowAndHomesTheCursor) {
    screen.Write(std::string(200, 'q'));
    screen.Clear();
    for (int row = 1; row <= 25; ++row) {
        ASSERT_EQ(console.RowText(row), "") << "row " << row;
    }
    ExpectCursorAt(1, 1);
}

// The erase of a just-typed line, through the door's own output operations.
class EraseLocalLineTest : public ::testing::Test {
public:
    // Public because the table of cases further down names it from outside the class.
    static constexpr char kPrompt[] =
        "Enter [Name], [$Alias], [@City], [#Sec[+-]], <H>elp, <Q>uit:";

protected:
    platform::fake::FakePlatform fake;
    // Built on the fake platform, so it must come after it. The reference below points into this
    // session and must in turn come after that.
    Session session{fake.platform};
    Screens& screens = session.terminal.screens;

    // The prompt, then the typed line echoed with its Enter, as the caller's input shows it.
    void PromptAndTypedLine(const std::string& typed) {
        screens.SetLocalColour(7);
        screens.ShowLocal("\r");
        screens.ShowLocal(kPrompt);
        // Keys are shown one at a time, as an echo would. Shown as one text, a typed line too long
        // for the rest of the row would move down whole and not wrap at column 80.
        for (char key : typed + "\r") {
            screens.ShowLocal(std::string(1, key));
        }
    }
};

// As an ANSI caller's line erase does: the row above blanked to its end, the cursor at its start.
TEST_F(EraseLocalLineTest, BlanksTheRowAboveAndLeavesTheCursorInColumn1) {
    // Moves to row 2, so that the erased row is not the top one. The 80 letters then fill row 2
    // and the line end leaves the cursor on row 3.
    screens.ShowLocal("\r");
    screens.SetLocalColour(7);
    screens.ShowLocalLine(std::string(80, 't'));
    ASSERT_EQ(fake.console.CursorRow(), 3);
    // Changed after the text is written, so the check below can tell that the blanks take the
    // current colour and not the 7 the row was written in.
    screens.SetLocalColour(3);
    screens.EraseLocalLine();
    EXPECT_EQ(fake.console.CursorRow(), 2);
    EXPECT_EQ(fake.console.CursorColumn(), 1);
    for (int column = 1; column <= 80; ++column) {
        ASSERT_EQ(fake.console.At(2, column).glyph, ' ') << "column " << column;
        ASSERT_EQ(fake.console.At(2, column).colour, 3) << "column " << column;
    }
}

struct FollowingTextCase {
    const char* label;
    std::string typed;
    std::string following;
};

class EraseThenTextTest : public EraseLocalLineTest,
                          public ::testing::WithParamInterface<FollowingTextCase> {};

// What comes after the erase takes the typed line's row, short or long, whatever the typed line
// reached; the row below stays empty.
TEST_P(EraseThenTextTest, TheTextTakesTheErasedRow) {
    PromptAndTypedLine(GetParam().typed);
    // The erase works on the row above the cursor, so these checks confirm that Enter left it
    // directly below the typed line, including when that line ended in column 80.
    ASSERT_EQ(fake.console.CursorRow(), 3);
    ASSERT_EQ(fake.console.CursorColumn(), 1);
    screens.EraseLocalLine();
    screens.ShowLocal(GetParam().following);
    EXPECT_EQ(fake.console.RowText(2), GetParam().following);
    EXPECT_EQ(fake.console.RowText(3), "");
    EXPECT_EQ(fake.console.CursorRow(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EraseThenTextTest,
    ::testing::Values(
        FollowingTextCase{"ShortText", "bobby", "ok"},
        FollowingTextCase{"ThePromptAgain", "bobby", EraseLocalLineTest::kPrompt},
        // Sixty prompt columns and twenty typed ones fill the row exactly; Enter ends that row.
        FollowingTextCase{"AfterALineThatEndsInColumn80", std::string(20, 'k'),
                          EraseLocalLineTest::kPrompt}),
    [](const auto& param) { return std::string(param.param.label); });

// The same erase in a whole remote session.
using ScreenDoorTest = quivex::testing::DoorTest;

TEST_F(ScreenDoorTest, ACallersLineThatFillsThePromptRowIsErasedAfterEnter) {
    WriteStandardConfig();
    quivex::testing::DropFileValues caller;
    caller.securityLevel = "100";  // the prompt with the security search: sixty columns
    WriteDropFile(caller);
    WriteUsers({});
    const std::string typed(20, 'k');
    // Both inputs are queued before the run: the long line first, then the Q that quits at the
    // next prompt.
    fake.line.CallerTypes(typed + "\rQ\r");
    Run();
    for (const std::string& row : ScreenRows()) {
        EXPECT_EQ(row.find(typed), std::string::npos) << row;
    }
}

// The parameter says who types: true is the sysop at the local keyboard, false the remote caller.
class WrappedLineDoorTest : public quivex::testing::DoorTest,
                            public ::testing::WithParamInterface<bool> {};

// A line that wraps, a caller's or the sysop's at the keyboard, is erased on every row it took:
// the header takes the prompt's row and nothing of the line is left.
TEST_P(WrappedLineDoorTest, IsErasedOnEveryRowItTook) {
    const bool local = GetParam();
    WriteStandardConfig();
    quivex::testing::DropFileValues caller;
    caller.securityLevel = "100";
    WriteDropFile(caller);
    WriteUsers({});
    // 15 + 90 + 1 = 106 characters, more than one row can hold even without the prompt before
    // them.
    const std::string typed = "mary elizabeth " + std::string(90, 'k') + "x";
    // Local keys go in through the console and a caller's through the line, and each needs its own
    // way of running the door.
    if (local) {
        fake.console.Type(typed + "\rQ\r");
        RunLocal();
    } else {
        fake.line.CallerTypes(typed + "\rQ\r");
        Run();
    }
    const std::vector<std::string> rows = ScreenRows();
    for (const std::string& row : rows) {
        // Three letters are enough to look for, since a wrap can split the long run and what is
        // left on a row may be only part of it.
        EXPECT_EQ(row.find("kkk"), std::string::npos) << row;
        EXPECT_EQ(row.find("mary"), std::string::npos) << row;
    }
    // Fatal, because the next check indexes the second row.
    ASSERT_GE(rows.size(), 3u);
    // The offset counts from zero, so the header's word begins in column 4. A row without it gives
    // npos and fails as well.
    EXPECT_EQ(rows[1].find("Name"), 3u) << "the header where the prompt was: " << rows[1];
}

INSTANTIATE_TEST_SUITE_P(Seats, WrappedLineDoorTest, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "Keyboard" : "Caller"; });

}  // namespace
}  // namespace quivex
