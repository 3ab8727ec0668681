/*
 * Drives Screens over a fake platform and checks the exact bytes that reach the caller's line, and
 * what the local console and speaker do. StartSession sets the session's flags, opens the line,
 * installs the codes and starts a new row; many tests then call ForgetWhatWasSent, so that what
 * they compare comes from their own operations. The fake line keeps the output twice, joined in
 * sent and split by call in sends, which lets a test check how it was divided too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "session/session.h"
#include "state/session_info.h"
#include "terminal/screens.h"
#include "tests/support/fake_platform.h"

namespace quivex {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// kAnsi and kPlain are remote callers with and without ANSI codes; kLocal has the ANSI style too,
// so silence on its line can't be put down to missing codes.
enum class Caller { kAnsi, kPlain, kLocal };

std::string CallerName(Caller caller) {
    switch (caller) {
        case Caller::kAnsi:
            return "Ansi";
        case Caller::kPlain:
            return "Plain";
        case Caller::kLocal:
            return "Local";
    }
    return "";
}

// In the order prompt, help, listing, farewell. The four differ, so a style that takes another's
// colour fails a comparison.
const CallerColours kDefaultColours = {"\x1b[37m", "\x1b[32m", "\x1b[36m", "\x1b[35m"};

// The terminal codes completed for one kind of session, with the caller's line open.
class TermOutputTest : public ::testing::Test {
protected:
    // Declared ahead of session, which is built from fake.platform: members are constructed in
    // this order and destroyed in reverse, so the fake outlives the session that uses it.
    platform::fake::FakePlatform fake;
    Session session{fake.platform};
    Screens& screens = session.terminal.screens;

    // Can be called again within a test, since the session's info is reset first. It leaves one CR
    // LF in the fake line's record for a remote caller and none for a local one.
    void StartSession(Caller caller, const CallerColours& colours = kDefaultColours) {
        session.info = SessionInfo{};
        session.info.style.remote = caller != Caller::kLocal;
        session.info.localMode = caller == Caller::kLocal;
        session.info.style.ansi = caller != Caller::kPlain;
        // Open even for a local session: only the session's own flag may keep bytes off the line.
        session.terminal.OpenLine(
            {.port = 1, .baud = 38400, .flow = platform::FlowControl::kRtsCts});
        screens.UseCodes(BuildTermCodes(session.info.style.ansi, colours));
        screens.StartOnNewRows();
    }
    void ForgetWhatWasSent() {
        fake.line.sent.clear();
        fake.line.sends.clear();
    }
    // The sends that carried bytes.
    std::vector<std::string> Sends() const {
        std::vector<std::string> sends;
        for (const std::string& send : fake.line.sends) {
            // Empty sends are passed over, so handing the line an empty code, such as a plain
            // caller's colour, doesn't fail a test.
            if (!send.empty()) {
                sends.push_back(send);
            }
        }
        return sends;
    }
};

struct OutputCase {
    const char* label;
    std::function<void(Screens&)> operation;
    std::string ansi;
    std::string plain;
};

void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.label;
}
void PrintTo(Caller caller, std::ostream* os) {
    *os << CallerName(caller);
}

class OutputOperationTest : public TermOutputTest,
                            public ::testing::WithParamInterface<std::tuple<OutputCase, Caller>> {};

TEST_P(OutputOperationTest, SendsTheBytesOfTheCallersTerminalAsOneSend) {
    const auto& [c, caller] = GetParam();
    StartSession(caller);
    // Drops the CR LF from StartSession, which would otherwise stand in front of the operation's
    // bytes.
    ForgetWhatWasSent();
    c.operation(screens);
    const std::string expected = caller == Caller::kAnsi    ? c.ansi
                                 : caller == Caller::kPlain ? c.plain
                                                            : "";
    EXPECT_EQ(fake.line.sent, expected);
    // Nothing expected means no send with bytes in it. The comparison below would fail here, as
    // Sends() leaves out the empty string it would look for.
    if (expected.empty()) {
        EXPECT_TRUE(Sends().empty());
    } else {
        // Stricter than the comparison of sent: a colour and its text sent by two calls would join
        // to the same bytes but give two entries here.
        EXPECT_EQ(Sends(), std::vector<std::string>{expected});
    }
    if (caller != Caller::kAnsi) {
        EXPECT_EQ(fake.line.sent.find('\x1b'), std::string::npos);
    }
}

// Combine crosses the operations with the three callers. In the ANSI column ESC[nA, ESC[nD and
// ESC[nC move the cursor up, left and right, and ESC[K erases to the end of the row. The ANSI line
// erase repeats its sequence for each row, three times for LineErase{3}, while a plain caller gets
// a single CR LF for one row and for three alike.
INSTANTIATE_TEST_SUITE_P(
    Operations, OutputOperationTest,
    ::testing::Combine(
        ::testing::Values(
            OutputCase{"PromptColour",
                       [](Screens& screens) { screens.Send(shown::Prompt{Style::kPrompt, ""}); },
                       "\x1b[37m", ""},
            OutputCase{"HelpColour",
                       [](Screens& screens) { screens.Send(shown::Prompt{Style::kHelp, ""}); },
                       "\x1b[32m", ""},
            OutputCase{"ListingColour",
                       [](Screens& screens) { screens.Send(shown::Prompt{Style::kListing, ""}); },
                       "\x1b[36m", ""},
            OutputCase{"FarewellColour",
                       [](Screens& screens) { screens.Send(shown::Prompt{Style::kFarewell, ""}); },
                       "\x1b[35m", ""},
            OutputCase{"LineErase", [](Screens& screens) { screens.Send(shown::LineErase{}); },
                       "\x1b[1A\x1b[78D\x1b[K", "\r\n"},
            OutputCase{"LineEraseOfThreeRows",
                       [](Screens& screens) { screens.Send(shown::LineErase{3}); },
                       "\x1b[1A\x1b[78D\x1b[K\x1b[1A\x1b[78D\x1b[K\x1b[1A\x1b[78D\x1b[K", "\r\n"},
            OutputCase{"RuboutAtTheRowEnd",
                       [](Screens& screens) {
                           // The cursor steps left and back, ending in its own column, and the
                           // erase clears that cell; the ordinary rubout instead writes a space
                           // over the letter to its left.
                           screens.Send(shown::Rubout{RuboutPlace::kAtRowEnd});
                       },
                       "\x1b[1D\x1b[1C\x1b[K", "<"},
            OutputCase{"RuboutOverTheWrap",
                       [](Screens& screens) {
                           // The letter is on the row above: up one, then 79 to the right from
                           // column 1 reaches column 80, the cell to clear.
                           screens.Send(shown::Rubout{RuboutPlace::kOverTheWrap});
                       },
                       "\x1b[1A\x1b[79C\x1b[K", "<"},
            OutputCase{"Bell", [](Screens& screens) { screens.Send(shown::Bell{}); }, "\a", "\a"},
            OutputCase{"ScreenClear", [](Screens& screens) { screens.Send(shown::ScreenClear{}); },
                       "\x1b[2J\x1b[H", "\f"},
            OutputCase{"Rubout", [](Screens& screens) { screens.Send(shown::Rubout{}); },
                       "\x1b[1D \x1b[1D", "<"},
            OutputCase{"ColouredPrompt",
                       [](Screens& screens) {
                           screens.Send(shown::Prompt{Style::kPrompt, "Enter:"});
                       },
                       "\x1b[37mEnter:", "Enter:"},
            OutputCase{"ColouredText",
                       [](Screens& screens) {
                           screens.Send(shown::Prompt{Style::kListing, "a b "});
                       },
                       "\x1b[36ma b ", "a b "},
            OutputCase{"ColouredResultLine",
                       [](Screens& screens) {
                           screens.Send(shown::Line{Style::kListing, "Result"});
                       },
                       "\x1b[36mResult\r\n", "Result\r\n"},
            OutputCase{"ColouredFarewellLine",
                       [](Screens& screens) { screens.Send(shown::Line{Style::kFarewell, "Bye"}); },
                       "\x1b[35mBye\r\n\x1b[0m", "Bye\r\n"},
            OutputCase{"ColouredEmptyLine",
                       [](Screens& screens) { screens.Send(shown::Line{Style::kHelp, ""}); },
                       "\x1b[32m\r\n", "\r\n"},
            OutputCase{"UsersLineWithControlBytes",
                       [](Screens& screens) {
                           // ESC and 7f come out as dots, which turns the screen clear in the
                           // user's text into the visible characters .[2J; byte 80, a letter of
                           // code page 437, is kept.
                           screens.Send(shown::UsersLine{Style::kListing, "a\x1b[2J\x7f\x80"});
                       },
                       "\x1b[36ma.[2J.\x80\r\n", "a.[2J.\x80\r\n"},
            OutputCase{"Line", [](Screens& screens) { screens.Send(shown::NextLine{"more help"}); },
                       "more help\r\n", "more help\r\n"},
            OutputCase{"LineWithNulAndHighBytes",
                       [](Screens& screens) { screens.Send(shown::NextLine{"a\0\t\xff"sv}); },
                       "a\0\t\xff\r\n"s, "a\0\t\xff\r\n"s},
            OutputCase{"EmptyLine", [](Screens& screens) { screens.Send(shown::NextLine{""}); },
                       "\r\n", "\r\n"},
            OutputCase{"EchoOfALetter", [](Screens& screens) { screens.Send(shown::Echo{'k'}); },
                       "k", "k"},
            OutputCase{"EchoOfEnter", [](Screens& screens) { screens.Send(shown::Echo{'\r'}); },
                       "\r\n", "\r"},
            OutputCase{"RawText", [](Screens& screens) { screens.SendToCaller("xyz"); }, "xyz",
                       "xyz"}),
        ::testing::Values(Caller::kAnsi, Caller::kPlain, Caller::kLocal)),
    [](const auto& param) {
        // GoogleTest wants names that are unique within the suite, so a label is joined with its
        // caller: BellAnsi, BellPlain, BellLocal.
        return std::string(std::get<0>(param.param).label) + CallerName(std::get<1>(param.param));
    });

TEST_F(TermOutputTest, BuildingTheCodesStartsANewRowOnBothSides) {
    for (Caller caller : {Caller::kAnsi, Caller::kPlain, Caller::kLocal}) {
        SCOPED_TRACE(CallerName(caller));
        ForgetWhatWasSent();
        screens.SetLocalColour(7);
        screens.ShowLocal("abc");
        // After abc the cursor is past column 1, so both the step to the next row and the return
        // to column 1 can be seen.
        const int row = fake.console.CursorRow();
        StartSession(caller);
        EXPECT_EQ(fake.console.CursorRow(), row + 1);
        EXPECT_EQ(fake.console.CursorColumn(), 1);
        EXPECT_EQ(Sends(), caller == Caller::kLocal ? std::vector<std::string>{}
                                                    : std::vector<std::string>{"\r\n"});
    }
}

// A plain terminal is given the same colours as an ANSI one and must drop all four.
TEST(TermCodesTest, TheCodesOfEachKindOfTerminal) {
    const TermCodes ansi = BuildTermCodes(true, kDefaultColours);
    EXPECT_EQ(ansi.colours.prompt, "\x1b[37m");
    EXPECT_EQ(ansi.colours.help, "\x1b[32m");
    EXPECT_EQ(ansi.colours.listing, "\x1b[36m");
    EXPECT_EQ(ansi.colours.farewell, "\x1b[35m");
    EXPECT_EQ(ansi.lineErase, "\x1b[1A\x1b[78D\x1b[K");
    EXPECT_EQ(ansi.screenClear, "\x1b[2J\x1b[H");
    EXPECT_EQ(ansi.rubout, "\x1b[1D \x1b[1D");
    EXPECT_EQ(ansi.enterEcho, "\r\n");
    const TermCodes plain = BuildTermCodes(false, kDefaultColours);
    for (Style style : {Style::kPrompt, Style::kHelp, Style::kListing, Style::kFarewell}) {
        EXPECT_EQ(plain.ColourOf(style), "") << LocalColourOf(style);
    }
    EXPECT_EQ(plain.lineErase, "\r\n");
    EXPECT_EQ(plain.screenClear, "\f");
    EXPECT_EQ(plain.rubout, "<");
    EXPECT_EQ(plain.enterEcho, "\r");
}

// An empty colour means no code at all: the help line goes out bare, without falling back to a
// default, and the listing and prompt after it still carry their own codes.
TEST_F(TermOutputTest, AnEmptyColourLeavesTheOtherColoursAlone) {
    StartSession(Caller::kAnsi, {"\x1b[1;37m", "", "\x1b[1;36m", "\x1b[1;35m"});
    ForgetWhatWasSent();
    screens.Send(shown::Line{Style::kHelp, "help"});
    screens.Send(shown::Line{Style::kListing, "result"});
    screens.Send(shown::Prompt{Style::kPrompt, "prompt"});
    EXPECT_EQ(Sends(),
              (std::vector<std::string>{"help\r\n", "\x1b[1;36mresult\r\n", "\x1b[1;37mprompt"}));
}

TEST_F(TermOutputTest, APlainCallerGetsNoColoursWhateverTheConfigurationSaid) {
    StartSession(Caller::kPlain, {"\x1b[1;37m", "\x1b[1;32m", "\x1b[1;36m", "\x1b[1;35m"});
    ForgetWhatWasSent();
    for (Style style : {Style::kPrompt, Style::kHelp, Style::kListing, Style::kFarewell}) {
        screens.Send(shown::Prompt{style, "t"});
        screens.Send(shown::Line{style, "l"});
        screens.Send(shown::UsersLine{style, "u"});
    }
    // Each style adds t, then l CR LF, then u CR LF. The farewell line also goes without the
    // ESC[0m that ends it for an ANSI caller.
    EXPECT_EQ(fake.line.sent, "tl\r\nu\r\ntl\r\nu\r\ntl\r\nu\r\ntl\r\nu\r\n");
}

// Each byte 128-255 of a text goes to a UTF-8 caller as its glyph, and so takes one column;
// the codes and the ASCII go as they are.
TEST_F(TermOutputTest, AUtf8CallerGetsEachHighByteAsItsGlyph) {
    StartSession(Caller::kAnsi);
    screens.CallerReadsUtf8();
    ForgetWhatWasSent();
    // 81 is ü in code page 437 and goes out as c3 bc; b0 and db become three bytes each, and the
    // ESC[36m in front stays intact.
    screens.Send(shown::Line{Style::kListing, "M\x81LLER \xb0\xdb"});
    screens.Send(shown::UsersLine{Style::kListing, "Z\x81rich\x1b"});
    screens.Send(shown::NextLine{"\xe1"});
    screens.Send(shown::Prompt{Style::kPrompt, "\x9b:"});
    screens.Send(shown::Echo{'\x81'});
    // The echo sends back the letter as typed, c5 82, and not the l that stands for it in code
    // page 437.
    screens.Send(shown::Echo{'l', "\xc5\x82"});
    screens.Send(shown::Echo{'\r'});
    screens.Send(shown::Warning{"\x84"});
    EXPECT_EQ(Sends(),
              (std::vector<std::string>{"\x1b[36mM\xc3\xbcLLER \xe2\x96\x91\xe2\x96\x88\r\n",
                                        "\x1b[36mZ\xc3\xbcrich.\r\n", "\xc3\x9f\r\n",
                                        "\x1b[37m\xc2\xa2:", "\xc3\xbc", "\xc5\x82", "\r\n",
                                        "\r\n\xc3\xa4\r\n"}));
}

// StartSession isn't used because it opens the line. The session is remote and ANSI, so the closed
// line alone has to hold the bytes back.
TEST_F(TermOutputTest, NothingGoesOutWhileTheLineIsClosed) {
    session.info = SessionInfo{};
    session.info.style.remote = true;
    session.info.style.ansi = true;
    screens.UseCodes(BuildTermCodes(true, kDefaultColours));
    screens.StartOnNewRows();
    screens.Send(shown::Line{Style::kFarewell, "Bye"});
    screens.Send(shown::NextLine{"x"});
    EXPECT_TRUE(fake.line.sent.empty());
}

// Cell 1,6 is the last letter of Result and cell 2,1 the first of Help, so a text must keep the
// colour set before it was written when the colour changes later. Help has four letters, which
// leaves the cursor in column 5.
TEST_F(TermOutputTest, TheLocalSideShowsTheTextInTheColourSet) {
    StartSession(Caller::kAnsi);
    screens.ClearLocalScreen();
    EXPECT_EQ(fake.console.CursorRow(), 1);
    EXPECT_EQ(fake.console.CursorColumn(), 1);
    screens.SetLocalColour(3);
    screens.ShowLocalLine("Result");
    screens.SetLocalColour(2);
    screens.ShowLocal("Help");
    EXPECT_EQ(fake.console.RowText(1), "Result");
    EXPECT_EQ(fake.console.RowText(2), "Help");
    EXPECT_EQ(fake.console.At(1, 6).colour, 3);
    EXPECT_EQ(fake.console.At(2, 1).colour, 2);
    EXPECT_EQ(fake.console.CursorRow(), 2);
    EXPECT_EQ(fake.console.CursorColumn(), 5);
    screens.ClearLocalScreen();
    EXPECT_EQ(fake.console.RowText(1), "");
    EXPECT_EQ(fake.console.RowText(2), "");
    EXPECT_EQ(fake.console.CursorRow(), 1);
    EXPECT_EQ(fake.console.CursorColumn(), 1);
    // The one send is the new row from StartSession, whose record is not cleared in this test.
    EXPECT_TRUE(Sends() == std::vector<std::string>{"\r\n"}) << "local writes send nothing";
}

// The beep belongs to the local speaker; the caller's bell is a separate operation, shown::Bell,
// which does send a byte.
TEST_F(TermOutputTest, BeepSoundsOnceAndSendsNothing) {
    StartSession(Caller::kAnsi);
    ForgetWhatWasSent();
    screens.Beep();
    EXPECT_EQ(fake.speaker.beeps, 1);
    EXPECT_TRUE(fake.line.sent.empty());
}

}  // namespace
}  // namespace quivex
