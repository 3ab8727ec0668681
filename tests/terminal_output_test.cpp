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

const std::vector<std::string> kDefaultColours = {"\x1b[37m", "\x1b[32m", "\x1b[36m", "\x1b[35m"};

// The terminal codes completed for one kind of session, with the caller's line open.
class TermOutputTest : public ::testing::Test {
protected:
    platform::fake::FakePlatform fake;
    Session session{fake.platform};
    Screens& screens = session.terminal.screens;

    void StartSession(Caller caller, const std::vector<std::string>& colours = kDefaultColours) {
        session.info = SessionInfo{};
        screens.Codes() = TermCodes{};
        for (int entry = 1; entry <= 4; ++entry) {
            screens.Codes()[entry] = colours[static_cast<std::size_t>(entry - 1)];
        }
        session.info.style.remote = caller != Caller::kLocal;
        session.info.localMode = caller == Caller::kLocal;
        session.info.style.ansi = caller != Caller::kPlain;
        // Open even for a local session: only the session's own flag may keep bytes off the line.
        session.terminal.OpenLine(
            {.port = 1, .baud = 38400, .flow = platform::FlowControl::kRtsCts});
        screens.BuildTermCodes();
    }
    void ForgetWhatWasSent() {
        fake.line.sent.clear();
        fake.line.sends.clear();
    }
    // The sends that carried bytes.
    std::vector<std::string> Sends() const {
        std::vector<std::string> sends;
        for (const std::string& send : fake.line.sends) {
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
    ForgetWhatWasSent();
    c.operation(screens);
    const std::string expected = caller == Caller::kAnsi    ? c.ansi
                                 : caller == Caller::kPlain ? c.plain
                                                            : "";
    EXPECT_EQ(fake.line.sent, expected);
    if (expected.empty()) {
        EXPECT_TRUE(Sends().empty());
    } else {
        EXPECT_EQ(Sends(), std::vector<std::string>{expected});
    }
    if (caller != Caller::kAnsi) {
        EXPECT_EQ(fake.line.sent.find('\x1b'), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Operations, OutputOperationTest,
    ::testing::Combine(
        ::testing::Values(
            OutputCase{"PromptColour", [](Screens& screens) { screens.SendTermCode(1); },
                       "\x1b[37m", ""},
            OutputCase{"HelpColour", [](Screens& screens) { screens.SendTermCode(2); }, "\x1b[32m",
                       ""},
            OutputCase{"ListingColour", [](Screens& screens) { screens.SendTermCode(3); },
                       "\x1b[36m", ""},
            OutputCase{"FarewellColour", [](Screens& screens) { screens.SendTermCode(4); },
                       "\x1b[35m", ""},
            OutputCase{"LineErase", [](Screens& screens) { screens.SendTermCode(5); },
                       "\x1b[1A\x1b[78D\x1b[K", "\r\n"},
            OutputCase{"ScreenClear", [](Screens& screens) { screens.SendTermCode(6); },
                       "\x1b[2J\x1b[H", "\f"},
            OutputCase{"Rubout", [](Screens& screens) { screens.SendTermCode(7); },
                       "\x1b[1D \x1b[1D", "<"},
            OutputCase{"ColouredPrompt",
                       [](Screens& screens) { screens.SendColoured(1, "Enter:"); },
                       "\x1b[37mEnter:", "Enter:"},
            OutputCase{"ColouredText", [](Screens& screens) { screens.SendColoured(3, "a b "); },
                       "\x1b[36ma b ", "a b "},
            OutputCase{"ColouredResultLine",
                       [](Screens& screens) { screens.SendColouredLine(3, "Result"); },
                       "\x1b[36mResult\r\n", "Result\r\n"},
            OutputCase{"ColouredFarewellLine",
                       [](Screens& screens) { screens.SendColouredLine(4, "Bye"); },
                       "\x1b[35mBye\r\n", "Bye\r\n"},
            OutputCase{"ColouredEmptyLine",
                       [](Screens& screens) { screens.SendColouredLine(2, ""); }, "\x1b[32m\r\n",
                       "\r\n"},
            OutputCase{"Line", [](Screens& screens) { screens.SendLine("more help"); },
                       "more help\r\n", "more help\r\n"},
            OutputCase{"LineWithNulAndHighBytes",
                       [](Screens& screens) { screens.SendLine("a\0\t\xff"s); }, "a\0\t\xff\r\n"s,
                       "a\0\t\xff\r\n"s},
            OutputCase{"EmptyLine", [](Screens& screens) { screens.SendLine(""); }, "\r\n", "\r\n"},
            OutputCase{"RawText", [](Screens& screens) { screens.SendToCaller("xyz"); }, "xyz",
                       "xyz"}),
        ::testing::Values(Caller::kAnsi, Caller::kPlain, Caller::kLocal)),
    [](const auto& param) {
        return std::string(std::get<0>(param.param).label) + CallerName(std::get<1>(param.param));
    });

TEST_F(TermOutputTest, BuildingTheCodesStartsANewRowOnBothSides) {
    for (Caller caller : {Caller::kAnsi, Caller::kPlain, Caller::kLocal}) {
        SCOPED_TRACE(CallerName(caller));
        ForgetWhatWasSent();
        screens.SetLocalColour(7);
        screens.ShowLocal("abc");
        const int row = fake.console.CursorRow();
        StartSession(caller);
        EXPECT_EQ(fake.console.CursorRow(), row + 1);
        EXPECT_EQ(fake.console.CursorColumn(), 1);
        EXPECT_EQ(Sends(), caller == Caller::kLocal ? std::vector<std::string>{}
                                                    : std::vector<std::string>{"\r\n"});
    }
}

TEST_F(TermOutputTest, TheCodesOfEachKindOfTerminal) {
    const std::vector<std::string> ansi = {
        "\x1b[37m",      "\x1b[32m",       "\x1b[36m", "\x1b[35m", "\x1b[1A\x1b[78D\x1b[K",
        "\x1b[2J\x1b[H", "\x1b[1D \x1b[1D"};
    const std::vector<std::string> plain = {"", "", "", "", "\r\n", "\f", "<"};
    for (Caller caller : {Caller::kAnsi, Caller::kPlain, Caller::kLocal}) {
        SCOPED_TRACE(CallerName(caller));
        StartSession(caller);
        const std::vector<std::string>& want = caller == Caller::kPlain ? plain : ansi;
        for (int entry = 1; entry <= 7; ++entry) {
            EXPECT_EQ(screens.Codes()[entry], want[static_cast<std::size_t>(entry - 1)])
                << "entry " << entry;
        }
    }
}

TEST_F(TermOutputTest, AnEmptyColourLeavesTheOtherColoursAlone) {
    StartSession(Caller::kAnsi, {"\x1b[1;37m", "", "\x1b[1;36m", "\x1b[1;35m"});
    ForgetWhatWasSent();
    screens.SendColouredLine(2, "help");
    screens.SendColouredLine(3, "result");
    screens.SendColoured(1, "prompt");
    EXPECT_EQ(Sends(),
              (std::vector<std::string>{"help\r\n", "\x1b[1;36mresult\r\n", "\x1b[1;37mprompt"}));
}

TEST_F(TermOutputTest, APlainCallerGetsNoColoursWhateverTheConfigurationSaid) {
    StartSession(Caller::kPlain, {"\x1b[1;37m", "\x1b[1;32m", "\x1b[1;36m", "\x1b[1;35m"});
    ForgetWhatWasSent();
    for (int entry = 1; entry <= 4; ++entry) {
        screens.SendTermCode(entry);
        screens.SendColoured(entry, "t");
        screens.SendColouredLine(entry, "l");
    }
    EXPECT_EQ(fake.line.sent, "tl\r\ntl\r\ntl\r\ntl\r\n");
}

TEST_F(TermOutputTest, NothingGoesOutWhileTheLineIsClosed) {
    session.info = SessionInfo{};
    session.info.style.remote = true;
    session.info.style.ansi = true;
    screens.BuildTermCodes();
    screens.SendColouredLine(4, "Bye");
    screens.SendLine("x");
    EXPECT_TRUE(fake.line.sent.empty());
}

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
    EXPECT_TRUE(Sends() == std::vector<std::string>{"\r\n"}) << "local writes send nothing";
}

TEST_F(TermOutputTest, BeepSoundsOnceAndSendsNothing) {
    StartSession(Caller::kAnsi);
    ForgetWhatWasSent();
    screens.Beep();
    EXPECT_EQ(fake.speaker.beeps, 1);
    EXPECT_TRUE(fake.line.sent.empty());
}

}  // namespace
}  // namespace quivex
