#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/pty_harness.h"

namespace quivex::testing {
namespace {

constexpr int kGreen = 2;
constexpr int kGrey = 7;
constexpr int kCyan = 3;
// The first prompt stands on row 2: start-up ends its first row before showing it.
constexpr int kPromptRow = 2;
// The keyboard's "? " follows the prompt; typing starts right after it.
constexpr int kTypingColumn = sizeof kLongPrompt - 1 + 3;
const std::string kPromptRowText = std::string(kLongPrompt) + "?";

const std::vector<TestUser> kSmallBoard = {
    {"JOHN SMITH", "SMITTY", "DALLAS, TX", "11-30-25", 20},
    {"MARY JONES", "MJ", "AUSTIN, TX", "12-01-25", 10},
    {"ANNA SMITHERS", "ANNIE", "EL PASO, TX", "10-15-25", 30},
    {"PETER BROWN", "PB", "HOUSTON, TX", "09-09-25", 10},
    {"M\x81LLER SMITH", "MUELLI", "FORT WORTH, TX", "08-08-25", 15},
};

// The line as the sysop's screen shows it: the PC characters of the users file drawn as the
// glyphs of a PC screen.
std::string Shown(const std::string& line) {
    std::string shown;
    for (const char c : line) {
        shown += c == '\x81' ? std::string("ü") : std::string(1, c);
    }
    return shown;
}

// 23 users, of whom every one but the tenth has a level of 0 or more.
std::vector<TestUser> BoardOfTwentyThree() {
    std::vector<TestUser> users;
    for (int i = 1; i <= 23; ++i) {
        const std::string number = std::to_string(i);
        users.push_back({"USER NUMBER " + number, "ALIAS " + number, "TOWN " + number, "01-02-26",
                         static_cast<std::int16_t>(i == 10 ? -5 : i * 3)});
    }
    users[4].outFlag = 1;
    users[6].delFlag = 1;
    return users;
}

// The users a "#0+" search lists, in the order the listing shows them: the users file is read
// from its last record to its first.
std::vector<TestUser> ListedByLevelZeroOrMore(const std::vector<TestUser>& users) {
    std::vector<TestUser> listed;
    for (auto user = users.rbegin(); user != users.rend(); ++user) {
        if (user->level >= 0) {
            listed.push_back(*user);
        }
    }
    return listed;
}

// A sysop at the local keyboard of a board: the program started with "/L".
class E2eLocalSession : public ::testing::Test {
protected:
    TempBoard board;
    std::unique_ptr<PtySession> session;

    void Start(const std::vector<TestUser>& users) {
        board.WriteStandardConfig();
        board.WriteUsers(users);
        session = std::make_unique<PtySession>(
            PtySession::Launch{.folder = board.Folder(), .args = {"/L"}});
        ASSERT_TRUE(session->WaitForRawKeyboard()) << session->Dump();
        ASSERT_TRUE(PromptAt(kPromptRow)) << session->Dump();
    }

    const TerminalScreen& Screen() const { return session->Screen(); }

    // Waits for the search prompt on `row`, with the cursor where typing begins.
    bool PromptAt(int row) {
        return session->WaitUntil([row](const TerminalScreen& screen) {
            return screen.RowText(row) == kPromptRowText &&
                   screen.Cursor() == std::make_pair(row, kTypingColumn);
        });
    }

    // Quits at the prompt on `row`: the farewell follows on the next row (the line end after it
    // scrolls the screen when that is the last), and the program ends with exit code 0, giving
    // the terminal back as it found it.
    void QuitAt(int row) {
        session->Type("q\r");
        EXPECT_EQ(session->WaitForExit(), ExitStatus::Exited(0)) << session->Dump();
        const int farewellRow = std::min(row + 1, TerminalScreen::kRows - 1);
        EXPECT_TRUE(ShowsFarewellLine(Screen(), farewellRow, kQuitFarewell));
        EXPECT_TRUE(SameSettings(session->SettingsBefore(), session->SettingsNow()));
    }

    // Rows from `first` on show `lines` in `colour`.
    void ExpectRows(int first, const std::vector<std::string>& lines, int colour) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int row = first + static_cast<int>(i);
            EXPECT_EQ(Screen().RowText(row), lines[i]) << "row " << row << "\n" << session->Dump();
            EXPECT_EQ(Screen().RowColour(row), colour) << "row " << row;
        }
    }
};

TEST_F(E2eLocalSession, ASearchListsItsMatchesInCyanUnderTheHeaderAndTheSysopQuits) {
    ASSERT_NO_FATAL_FAILURE(Start(kSmallBoard));

    session->Type("smith\r");

    // The typed line is erased and the header takes its row, as on an ANSI caller's screen. The
    // best match comes first: SMITH scores 66 against JOHN SMITH, 58 against MÜLLER SMITH (the
    // ü taken as U) and 55 against ANNA SMITHERS.
    ASSERT_TRUE(PromptAt(kPromptRow + 4)) << session->Dump();
    ExpectRows(kPromptRow, {kColumnHeader}, kGrey);
    ExpectRows(kPromptRow + 1,
               {ResultLineOf(kSmallBoard[0]), Shown(ResultLineOf(kSmallBoard[4])),
                ResultLineOf(kSmallBoard[2])},
               kCyan);
    EXPECT_EQ(Screen().RowColour(kPromptRow + 4), kGrey) << "the prompt";
    QuitAt(kPromptRow + 4);
}

TEST_F(E2eLocalSession, HelpIsShownInGreenUnderTheTypedLetterWithTheSecurityLines) {
    ASSERT_NO_FATAL_FAILURE(Start(kSmallBoard));

    session->Type("h\r");

    const int helpRow = kPromptRow + 1;
    ASSERT_TRUE(PromptAt(helpRow + 7)) << session->Dump();
    EXPECT_EQ(Screen().RowText(kPromptRow), kPromptRowText + " h") << session->Dump();
    ExpectRows(helpRow,
               {"You may enter any reasonably correct spelling of a [Name or partial Name],",
                "[$Alias], or [@City]. Only the closest matches will be displayed. You may",
                "make another attempt with alternate spelling until you find the name you",
                "seek. UPPER or lower case may be used with equal results. Leading flags are",
                "required for '$'= Alias and '@' = City searches.",
                "You may make Security Level searches by preceding the number with '#'. Put",
                "a '+' (equal or greater than), or '-' (less than) after it to amplify."},
               kGreen);
    QuitAt(helpRow + 7);
}

TEST_F(E2eLocalSession, ARefusedInputBeepsAndLeavesThePromptWhereItWas) {
    ASSERT_NO_FATAL_FAILURE(Start(kSmallBoard));

    // Too short, empty, and a security search too short to be one.
    const char* const kRefused[] = {"ab\r", "\r", "#+\r"};
    int bells = 0;
    for (const char* input : kRefused) {
        SCOPED_TRACE(::testing::Message() << "input " << ::testing::PrintToString(input));
        session->Type(input);
        ++bells;
        ASSERT_TRUE(session->WaitUntil([bells](const TerminalScreen& screen) {
            return screen.Bells() == bells;
        })) << session->Dump();
        ASSERT_TRUE(PromptAt(kPromptRow)) << session->Dump();
        EXPECT_EQ(Screen().RowText(kPromptRow + 1), "") << session->Dump();
    }
    QuitAt(kPromptRow);
}

TEST_F(E2eLocalSession, ACommaOutsideQuotesIsRefusedByTheKeyboardAndAskedForAgain) {
    ASSERT_NO_FATAL_FAILURE(Start(kSmallBoard));

    session->Type("smith, john\r");

    ASSERT_TRUE(session->WaitUntil([](const TerminalScreen& screen) {
        return screen.RowText(kPromptRow + 1) == "Redo from start" &&
               screen.RowText(kPromptRow + 2) == "?" &&
               screen.Cursor() == std::make_pair(kPromptRow + 2, 3);
    })) << session->Dump();
    EXPECT_EQ(Screen().RowText(kPromptRow), kPromptRowText + " smith, john") << session->Dump();
    // The answer to the repeated question is taken as the query.
    QuitAt(kPromptRow + 2);
}

TEST_F(E2eLocalSession, CtrlCAtThePromptIsAnOrdinaryKeyThatEndsNothing) {
    ASSERT_NO_FATAL_FAILURE(Start(kSmallBoard));

    session->Type("\x03");
    session->Type("smith\r");

    ASSERT_TRUE(PromptAt(kPromptRow + 4)) << session->Dump();
    ExpectRows(kPromptRow, {kColumnHeader}, kGrey);
    ExpectRows(kPromptRow + 1,
               {ResultLineOf(kSmallBoard[0]), Shown(ResultLineOf(kSmallBoard[4])),
                ResultLineOf(kSmallBoard[2])},
               kCyan);
    QuitAt(kPromptRow + 4);
}

// An answer at the page pause, and whether the listing goes on after it.
struct PauseAnswer {
    const char* name;
    const char* typed;
    bool goesOn;
};
void PrintTo(const PauseAnswer& answer, std::ostream* out) {
    *out << answer.name;
}

const PauseAnswer kPauseAnswers[] = {
    {"EnterAlone", "\r", true},
    {"LowerCaseY", "y\r", true},
    {"AnyOtherWord", "x\r", true},
    {"LowerCaseN", "n\r", false},
    {"No", "No\r", false},
    {"BlankThenN", " n\r", false},  // the keyboard drops leading blanks
};

class E2eLocalPagePause : public E2eLocalSession,
                          public ::testing::WithParamInterface<PauseAnswer> {};

TEST_P(E2eLocalPagePause, PausesAfterTwentyOneLinesAndGoesOnOnlyWhenNotToldNo) {
    const std::vector<TestUser> users = BoardOfTwentyThree();
    const std::vector<TestUser> listed = ListedByLevelZeroOrMore(users);
    ASSERT_EQ(listed.size(), 22u);
    std::vector<std::string> lines;
    for (const TestUser& user : listed) {
        lines.push_back(ResultLineOf(user));
    }
    ASSERT_NO_FATAL_FAILURE(Start(users));

    session->Type("#0+\r");

    // The header in the typed line's row, 21 lines under it, and the question under them.
    const int questionRow = kPromptRow + 22;
    ASSERT_TRUE(session->WaitUntil([questionRow](const TerminalScreen& screen) {
        return screen.RowText(questionRow) == kMorePrompt &&
               screen.Cursor() == std::make_pair(questionRow, 12);
    })) << session->Dump();
    ExpectRows(kPromptRow, {kColumnHeader}, kGrey);
    ExpectRows(kPromptRow + 1, std::vector<std::string>(lines.begin(), lines.begin() + 21), kCyan);
    EXPECT_EQ(Screen().RowColour(questionRow), kGrey);

    session->Type(GetParam().typed);

    if (GetParam().goesOn) {
        // A cleared screen: the header, the 22nd line, the next prompt.
        ASSERT_TRUE(PromptAt(3)) << session->Dump();
        ExpectRows(1, {kColumnHeader}, kGrey);
        ExpectRows(2, {lines[21]}, kCyan);
        for (int row = 4; row <= TerminalScreen::kRows; ++row) {
            EXPECT_EQ(Screen().RowText(row), "") << "row " << row << "\n" << session->Dump();
        }
        QuitAt(3);
    } else {
        // The prompt takes the question's place, and the 22nd line is never shown.
        ASSERT_TRUE(PromptAt(questionRow)) << session->Dump();
        ExpectRows(kPromptRow, {kColumnHeader}, kGrey);
        ExpectRows(kPromptRow + 1, std::vector<std::string>(lines.begin(), lines.begin() + 21),
                   kCyan);
        EXPECT_FALSE(Screen().Shows(lines[21])) << session->Dump();
        QuitAt(questionRow);
    }
}

INSTANTIATE_TEST_SUITE_P(, E2eLocalPagePause, ::testing::ValuesIn(kPauseAnswers),
                         [](const ::testing::TestParamInfo<PauseAnswer>& answer) {
                             return std::string(answer.param.name);
                         });

// The demo as tools/demo.sh starts it once the door is built: the demo board laid out, a local
// session on it, the farewell naming the board.
TEST(E2eDemo, ASearchOnTheDemoBoardAndAFarewellThatNamesIt) {
    const ScratchFolder folder("quivex-demo");
    PtySession demo({.folder = folder.Path(),
                     .args = {QUIVEX_BINARY, QUIVEX_USERS_TOOL, (folder.Path() / "board").string()},
                     .program = QUIVEX_SOURCE_DIR "/tools/demo-session.sh"});
    ASSERT_TRUE(demo.WaitForRawKeyboard()) << demo.Dump();
    ASSERT_TRUE(demo.WaitForText(kPromptRowText)) << demo.Dump();
    demo.Type("$smitty\r");
    ASSERT_TRUE(demo.WaitForText("Jon Smith            Smitty")) << demo.Dump();

    demo.Type("q\r");
    ASSERT_EQ(demo.WaitForExit(), ExitStatus::Exited(0)) << demo.Dump();
    const int farewellRow = demo.Screen().RowWith(kQuitFarewell);
    EXPECT_TRUE(ShowsFarewellLine(demo.Screen(), farewellRow,
                                  std::string(kQuitFarewell) + "The Quivex Demo Board"))
        << demo.Dump();
}

}  // namespace
}  // namespace quivex::testing
