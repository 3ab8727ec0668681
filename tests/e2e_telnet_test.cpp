#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/board_call.h"
#include "tests/support/board_samples.h"
#include "tests/support/readme.h"
#include "tests/support/telnet_harness.h"

// The door behind the Debian telnet server, as README sets it up: telnetd on 127.0.0.1 starts
// README's board script on the caller's terminal, the script writes the drop file in the call's
// node folder and runs the door on that terminal. The callers are the Debian telnet client in an
// 80x25 terminal, and a raw TCP client that sends Enter in each of its forms.

namespace quivex::testing {
namespace {

constexpr char kTelnetd[] = "/usr/sbin/telnetd";
constexpr char kTelnetClient[] = "/usr/bin/inetutils-telnet";
const std::string kPrompt = kLongPrompt;

class E2eTelnet : public ::testing::Test {
protected:
    TempBoard board;
    std::filesystem::path telnetd;
    std::filesystem::path client;
    std::unique_ptr<TelnetServer> server;

    void SetUp() override {
        std::string missing;
        telnetd = InstalledProgram(kTelnetd, missing);
        client = InstalledProgram(kTelnetClient, missing);
        if (!missing.empty()) {
            GTEST_SKIP() << missing << "install inetutils-telnetd and inetutils-telnet";
        }
        board.WriteUsers(PagedBoardUsers());
        server = std::make_unique<TelnetServer>(telnetd, WriteReadmeBoard(board));
    }
};

// The rows of a "#0+" listing of the board, as a terminal shows them.
std::vector<std::string> ListedRows() {
    const std::vector<TestUser> users = PagedBoardUsers();
    std::vector<std::string> rows;
    for (auto user = users.rbegin(); user != users.rend(); ++user) {
        rows.push_back(Cp437AsUtf8(ResultLineOf(*user)));
    }
    return rows;
}

// Whether the screen's last non-blank rows are `rows`, with the cursor at the end of the last.
bool EndsWith(const TerminalScreen& screen, const std::vector<std::string>& rows) {
    const std::vector<std::string> shown = screen.NonBlankRows();
    if (shown.size() < rows.size() || !std::equal(rows.rbegin(), rows.rend(), shown.rbegin())) {
        return false;
    }
    const auto [row, column] = screen.Cursor();
    return screen.RowText(row) == rows.back() && column == static_cast<int>(rows.back().size()) + 1;
}

TEST_F(E2eTelnet, TheTelnetClientSearchesPagesRubsOutAndQuitsOnAScreenAsTheSysopsWouldBe) {
    const std::vector<std::string> listed = ListedRows();
    ASSERT_EQ(listed.size(), 24u);
    PtySession caller({.folder = board.Folder(),
                       .args = {"127.0.0.1", std::to_string(server->Port())},
                       .environment = {{"TERM", "ansi"}},
                       .program = client,
                       .charset = Charset::kCp437});
    ASSERT_TRUE(server->Serve()) << caller.Dump();
    ASSERT_TRUE(caller.WaitUntil([](const TerminalScreen& screen) {
        return EndsWith(screen, {kLongPrompt});
    })) << caller.Dump();

    // A slip mended with the Backspace key, as the terminal sends it.
    caller.Type(
        "$bobx\x7f"
        "by\r");
    ASSERT_TRUE(caller.WaitUntil([](const TerminalScreen& screen) {
        return EndsWith(screen, {kColumnHeader, Cp437AsUtf8(BobbysLine()), kLongPrompt});
    })) << caller.Dump();

    caller.Type("#0+\r");
    std::vector<std::string> firstPage(listed.begin(), listed.begin() + 21);
    firstPage.insert(firstPage.begin(), kColumnHeader);
    firstPage.push_back(kMorePrompt);
    ASSERT_TRUE(caller.WaitUntil([&firstPage](const TerminalScreen& screen) {
        return EndsWith(screen, firstPage);
    })) << caller.Dump();

    // The next page on a cleared screen, from its top.
    caller.Type("\r");
    ASSERT_TRUE(caller.WaitUntil([&listed](const TerminalScreen& screen) {
        return screen.NonBlankRows() == std::vector<std::string>{kColumnHeader, listed[21],
                                                                 listed[22], listed[23],
                                                                 kLongPrompt};
    })) << caller.Dump();
    EXPECT_EQ(caller.Screen().RowText(1), kColumnHeader);

    caller.Type("#0+\r");
    ASSERT_TRUE(caller.WaitUntil([&firstPage](const TerminalScreen& screen) {
        return EndsWith(screen, firstPage);
    })) << caller.Dump();
    caller.Type("n\r");
    ASSERT_TRUE(caller.WaitUntil([&listed](const TerminalScreen& screen) {
        return EndsWith(screen, {listed[20], kLongPrompt});
    })) << caller.Dump();

    caller.Type("q\r");
    EXPECT_NE(caller.WaitForExit().how, ExitStatus::How::kRunning) << "the client goes on";
    EXPECT_NE(server->WaitForExit().how, ExitStatus::How::kRunning) << "the server goes on";
    const int farewellRow = caller.Screen().RowWith(kQuitFarewell);
    ASSERT_NE(farewellRow, 0) << caller.Dump();
    EXPECT_TRUE(
        ShowsFarewellLine(caller.Screen(), farewellRow, std::string(kQuitFarewell) + "Test Board"));
    EXPECT_EQ(caller.Screen().RowText(farewellRow - 1), std::string(kLongPrompt) + "q");
}

// What a raw TCP client is sent for the steps, to the end of the call.
std::string SentToARawClient(TelnetServer& server, const std::vector<CallerStep>& steps) {
    RawTelnetClient caller(server.Port());
    EXPECT_TRUE(server.Serve());
    EXPECT_TRUE(Play(caller, steps));
    EXPECT_TRUE(caller.WaitForClose()) << "the call goes on\n" << caller.Dump();
    EXPECT_NE(server.WaitForExit().how, ExitStatus::How::kRunning) << "the server goes on";
    return caller.Received();
}

class E2eTelnetRawClient : public E2eTelnet, public ::testing::WithParamInterface<EnterForm> {};

TEST_P(E2eTelnetRawClient, EachFormOfEnterIsOneEnterAndTheCallerIsSentWhatCrLfGets) {
    const std::vector<CallerStep> session = SearchesAPauseAndTheQuit(kPrompt);
    const std::string expected = SentToARawClient(*server, WithEnter(session, "\r\n"));
    ASSERT_EQ(TimesIn(expected, BobbysLine()), 2u)
        << "both searches with CR LF, and no second page";
    TelnetServer again(telnetd, board.Folder() / "board.sh");

    const std::string got = SentToARawClient(again, WithEnter(session, GetParam().bytes));

    EXPECT_TRUE(SameBytes(expected, got));
}

INSTANTIATE_TEST_SUITE_P(, E2eTelnetRawClient, ::testing::ValuesIn(EnterForms()),
                         [](const ::testing::TestParamInfo<EnterForm>& param) {
                             return std::string(param.param.name);
                         });

// Two callers at once: each call has its own node folder, and its drop file its own node, for
// as long as the call lasts.
TEST_F(E2eTelnet, CallersAtOnceHaveANodeFolderAndNumberEachWhileTheyCall) {
    TelnetServer second(telnetd, board.Folder() / "board.sh");
    RawTelnetClient first(server->Port());
    ASSERT_TRUE(server->Serve());
    ASSERT_TRUE(first.WaitFor(kPrompt)) << first.Dump();
    RawTelnetClient other(second.Port());
    ASSERT_TRUE(second.Serve());
    ASSERT_TRUE(other.WaitFor(kPrompt)) << other.Dump();

    for (const char* node : {"1", "2"}) {
        const std::vector<std::string> lines =
            LinesOf(FileText((board.Folder() / "nodes" / node / "TRIBBS.SYS").string()));
        ASSERT_GE(lines.size(), 11u) << "node " << node;
        EXPECT_EQ(LineText(lines[10]), node) << "the drop file's node line";
    }

    for (RawTelnetClient* caller : {&first, &other}) {
        caller->Type("q\r");
        EXPECT_TRUE(caller->WaitForClose()) << caller->Dump();
    }
    EXPECT_NE(server->WaitForExit().how, ExitStatus::How::kRunning);
    EXPECT_NE(second.WaitForExit().how, ExitStatus::How::kRunning);
    EXPECT_TRUE(std::filesystem::is_empty(board.Folder() / "nodes")) << "the node folders go";
}

}  // namespace
}  // namespace quivex::testing
