#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/process_table.h"
#include "tests/support/pty_harness.h"

// The real program with a remote caller whose call ends at the worst moments, by the caller
// hanging up or by the board's signal: the door ends at once, silently, and gives the lines
// back; and a door left waiting neither spins nor leaves processes behind.

namespace quivex::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMagenta = 5;
constexpr char kLineEnd[] = "\r\n";
constexpr char kPromptColour[] = "\x1b[37m";
constexpr char kListingColour[] = "\x1b[36m";
constexpr char kLineErase[] = "\x1b[1A\x1b[78D\x1b[K";
constexpr char kScreenClear[] = "\x1b[2J";  // on the caller's terminal and the sysop's
constexpr char kCallerScreenClear[] = "\x1b[2J\x1b[H";
constexpr char kCallerEnter[] = "\r\n";
constexpr int kLinesPerPage = 21;
// Enough records that the listing outlasts everything a pseudo-terminal holds unread.
constexpr int kLongListingUsers = 20000;
// Answers typed ahead for the page pauses of the long listing: far more than the pages that
// fit into a full pseudo-terminal.
constexpr int kTypedAheadAnswers = 400;
// A page is about 2 KB, and a pseudo-terminal that nobody reads takes some pages more than this
// before it refuses more.
constexpr std::size_t kPagesBeforeTheLineIsFull = 3;

// ---------------------------------------------------------------------------------------------
// The door's process as /proc shows it.

// The running door: the child of this test process that has become the program.
std::optional<pid_t> DoorPid() {
    for (const ProcessStat& process : AllProcesses()) {
        if (process.parent == getpid() && process.name == "quivex") {
            return process.pid;
        }
    }
    return std::nullopt;
}

std::vector<pid_t> ProcessesWhere(bool (*matches)(const ProcessStat&, pid_t), pid_t door) {
    std::vector<pid_t> found;
    for (const ProcessStat& process : AllProcesses()) {
        if (process.pid != door && matches(process, door)) {
            found.push_back(process.pid);
        }
    }
    return found;
}

bool ChildOf(const ProcessStat& process, pid_t door) {
    return process.parent == door;
}

bool InGroupOf(const ProcessStat& process, pid_t door) {
    return process.group == door;
}

// ---------------------------------------------------------------------------------------------

std::vector<TestUser> NumberedUsers(int count) {
    std::vector<TestUser> users;
    users.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        const std::string number = std::to_string(i);
        users.push_back({"CALLER " + number, "HANDLE " + number, "CITY " + number, "02-03-26",
                         static_cast<std::int16_t>(i % 500)});
    }
    return users;
}

// An ANSI caller on COM1 at 38400 bit/s with an hour left and a level that allows security
// searches on a board that asks for 10.
DropFileValues CallerDropFile() {
    DropFileValues drop;
    drop.securityLevel = "50";
    drop.ansi = "Y";
    drop.commPort = "1";
    drop.baudRate = "38400";
    return drop;
}

std::vector<std::string> ScreenRows(const TerminalScreen& screen) {
    std::vector<std::string> rows;
    for (int row = 1; row <= TerminalScreen::kRows; ++row) {
        rows.push_back(screen.RowText(row));
    }
    return rows;
}

// ---------------------------------------------------------------------------------------------
// A caller's call ending at a bad moment, by the caller or by the board.

enum class Moment {
    kAtPrompt,
    kMidLine,
    kMidListing,
    kAtPagePause,
    kScreenHeld,  // the sysop holds the screen with Ctrl-S while the caller types
};
enum class Way { kHangUp, kSighup, kSigterm };

const char* const kMomentNames[] = {"AtThePrompt", "HalfWayThroughALine", "InALongListing",
                                    "AtThePagePause", "WhileTheSysopHoldsTheScreen"};
const char* const kWayNames[] = {"CallerHangsUp", "BoardSendsSighup", "BoardSendsSigterm"};
void PrintTo(Moment moment, std::ostream* out) {
    *out << kMomentNames[static_cast<int>(moment)];
}
void PrintTo(Way way, std::ostream* out) {
    *out << kWayNames[static_cast<int>(way)];
}

class E2eHangUpAtTheWorstMoment : public ::testing::TestWithParam<std::tuple<Moment, Way>> {
protected:
    TempBoard board;
    CallerLine caller;
    termios callerSettingsBefore{};
    std::vector<TestUser> users;
    std::unique_ptr<PtySession> session;

    Moment TheMoment() const { return std::get<0>(GetParam()); }
    Way TheWay() const { return std::get<1>(GetParam()); }

    void Start() {
        users = NumberedUsers(TheMoment() == Moment::kMidListing ? kLongListingUsers : 30);
        board.WriteStandardConfig("10");
        board.WriteDropFile(CallerDropFile());
        board.WriteUsers(users);
        callerSettingsBefore = caller.Settings();
        session = std::make_unique<PtySession>(PtySession::Launch{
            .folder = board.Folder(), .environment = {{"QUIVEX_COM1", caller.DevicePath()}}});
        ASSERT_TRUE(caller.WaitFor(std::string(kPromptColour) + kLongPrompt))
            << "caller got: " << caller.Received();
        ASSERT_TRUE(session->WaitForText(kLongPrompt)) << session->Dump();
    }

    // Brings the session to the moment, with everything the door has sent and shown so far
    // taken in.
    void ReachTheMoment() {
        switch (TheMoment()) {
            case Moment::kAtPrompt:
                return;
            case Moment::kMidLine:
                caller.Type("smi");
                ASSERT_TRUE(caller.WaitFor("smi")) << "caller got: " << caller.Received();
                ASSERT_TRUE(session->WaitForText(std::string(kLongPrompt) + "smi"))
                    << session->Dump();
                return;
            case Moment::kAtPagePause:
                caller.Type("#0+\r");
                ASSERT_TRUE(caller.WaitFor(std::string(kPromptColour) + kMorePrompt))
                    << "caller got: " << caller.Received();
                ASSERT_TRUE(session->WaitUntil([](const TerminalScreen& screen) {
                    return screen.RowText(screen.Cursor().first) == kMorePrompt;
                })) << session->Dump();
                return;
            case Moment::kMidListing:
                ASSERT_NO_FATAL_FAILURE(BlockTheListing());
                return;
            case Moment::kScreenHeld:
                // The terminal stops the door's output to the screen: the door waits in its
                // echo of the caller's first keystroke, which the caller has been sent already.
                session->Type("\x13");
                session->WaitUntil([](const TerminalScreen&) { return false; }, Millis(100));
                caller.Type("#0+\r");
                ASSERT_TRUE(caller.WaitFor("#")) << "caller got: " << caller.Received();
                caller.WaitFor("\x01never sent", Millis(300));
                return;
        }
    }

    // The caller asks for every user and answers the page pauses ahead, then reads nothing:
    // the door's sends stop once the line holds all it can, and with them the sysop's screen.
    void BlockTheListing() {
        std::string typed = "#0+\r";
        for (int i = 0; i < kTypedAheadAnswers; ++i) {
            typed += "y\r";
        }
        caller.Type(typed);
        const auto deadline = Clock::now() + kWaitLimit;
        for (;;) {
            const std::size_t shown = session->Output().size();
            session->WaitUntil([](const TerminalScreen&) { return false; }, Millis(300));
            if (session->Output().size() == shown && PagesShown() >= kPagesBeforeTheLineIsFull) {
                break;
            }
            ASSERT_LT(Clock::now(), deadline) << "the listing never stopped\n" << session->Dump();
        }
        ASSERT_TRUE(DoorPid().has_value()) << "the door ended\n" << session->Dump();
    }

    // How often the sysop's screen was cleared for a new page.
    std::size_t PagesShown() const {
        std::size_t pages = 0;
        const std::string& shown = session->Output();
        for (std::size_t at = shown.find(kScreenClear); at != std::string::npos;
             at = shown.find(kScreenClear, at + 1)) {
            ++pages;
        }
        return pages;
    }

    void EndTheCall() {
        switch (TheWay()) {
            case Way::kHangUp:
                caller.HangUp();
                return;
            case Way::kSighup:
                session->Signal(SIGHUP);
                return;
            case Way::kSigterm:
                session->Signal(SIGTERM);
                return;
        }
    }

    // What the caller is sent of a "#0+" listing of every user, page after page, each pause
    // answered with y.
    std::string ListingTranscript() const {
        const std::string header = kPromptColour + kColumnHeader + kLineEnd;
        std::string sent = kLineEnd + std::string(kPromptColour) + kLongPrompt + "#0+" +
                           kCallerEnter + kLineErase + header;
        int onPage = 0;
        for (auto user = users.rbegin(); user != users.rend(); ++user) {
            sent += kListingColour + ResultLineOf(*user) + kLineEnd;
            if (++onPage == kLinesPerPage) {
                onPage = 0;
                sent += std::string(kPromptColour) + kMorePrompt + "y" + kCallerEnter +
                        kCallerScreenClear + header;
            }
        }
        return sent;
    }

    // Every row of the sysop's screen mid-listing is the header, a result line, or the pause.
    ::testing::AssertionResult ShowsOnlyTheListing() const {
        std::set<std::string> allowed{"", kColumnHeader, kMorePrompt,
                                      std::string(kMorePrompt) + "y"};
        for (const TestUser& user : users) {
            allowed.insert(ResultLineOf(user));
        }
        const std::vector<std::string> rows = ScreenRows(session->Screen());
        for (std::size_t row = 0; row < rows.size(); ++row) {
            if (allowed.count(rows[row]) == 0) {
                return ::testing::AssertionFailure()
                       << "row " << row + 1 << " is not part of the listing\n"
                       << session->Dump();
            }
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_P(E2eHangUpAtTheWorstMoment, EndsWithinASecondSilentlyAndGivesTheLinesBack) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(ReachTheMoment());
    const std::string sentBefore = caller.Received();
    const std::vector<std::string> shownBefore = ScreenRows(session->Screen());

    const auto ending = Clock::now();
    EndTheCall();
    const ExitStatus status = session->WaitForExit(Millis(2000));
    const auto took = Clock::now() - ending;

    EXPECT_LT(took, std::chrono::seconds(1)) << session->Dump();
    ASSERT_EQ(status, ExitStatus::Exited(0)) << session->Dump();
    EXPECT_EQ(session->Screen().CellsInColour(kMagenta), 0) << "no farewell\n" << session->Dump();
    if (TheMoment() == Moment::kMidListing) {
        // The rest of the page may still reach the sysop's screen, but no farewell.
        EXPECT_TRUE(ShowsOnlyTheListing());
        if (TheWay() == Way::kHangUp) {
            // The listing goes on there up to the page pause, whose input then ends the call.
            EXPECT_EQ(session->Screen().RowText(session->Screen().Cursor().first), kMorePrompt)
                << session->Dump();
        }
    } else {
        EXPECT_EQ(ScreenRows(session->Screen()), shownBefore) << "nothing more is shown\n"
                                                              << session->Dump();
    }
    EXPECT_TRUE(SameSettings(session->SettingsBefore(), session->SettingsNow())) << "the sysop's";

    if (TheWay() == Way::kHangUp) {
        return;  // the caller's end of the line is gone
    }
    EXPECT_TRUE(SameSettings(callerSettingsBefore, caller.Settings())) << "the caller's line";
    const std::string& sent = caller.ReceivedToEnd();
    if (TheMoment() == Moment::kMidListing) {
        // Whatever the line held when the board ended the door is a part of the listing, cut
        // off, and no farewell follows it.
        const std::string listing = ListingTranscript();
        EXPECT_GT(sent.size(), 2 * kLinesPerPage * kColumnHeader.size()) << "past two pages";
        EXPECT_LT(sent.size(), listing.size()) << "the listing was cut off";
        EXPECT_TRUE(SameBytes(listing.substr(0, sent.size()), sent));
    } else {
        EXPECT_TRUE(SameBytes(sentBefore, sent)) << "nothing more is sent";
    }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Moment, Way>>& param) {
    return std::string(kMomentNames[static_cast<int>(std::get<0>(param.param))]) +
           kWayNames[static_cast<int>(std::get<1>(param.param))];
}

INSTANTIATE_TEST_SUITE_P(
    , E2eHangUpAtTheWorstMoment,
    ::testing::Combine(::testing::Values(Moment::kAtPrompt, Moment::kMidLine, Moment::kMidListing,
                                         Moment::kAtPagePause, Moment::kScreenHeld),
                       ::testing::Values(Way::kHangUp, Way::kSighup, Way::kSigterm)),
    CaseName);

// ---------------------------------------------------------------------------------------------
// No stuck door. The door never outlives its caller (the cases above); while it waits it does
// not spin, and it starts no process that could outlive it. Its inactivity guard (180 seconds,
// too long to wait out here) is covered with a fake clock in terminal_caller_input_test.cpp.

enum class Seat { kLocalKeyboard, kRemoteCaller };

class E2eHangUpNoStuckDoor : public ::testing::TestWithParam<Seat> {};

TEST_P(E2eHangUpNoStuckDoor, WaitsAtThePromptWithoutSpinningAndStartsNoProcess) {
    const bool remote = GetParam() == Seat::kRemoteCaller;
    TempBoard board;
    CallerLine caller;
    board.WriteStandardConfig("10");
    board.WriteUsers(NumberedUsers(30));
    PtySession::Launch launch{.folder = board.Folder(), .args = {"/L"}};
    if (remote) {
        board.WriteDropFile(CallerDropFile());
        launch.args.clear();
        launch.environment = {{"QUIVEX_COM1", caller.DevicePath()}};
    }
    PtySession session(launch);
    if (remote) {
        ASSERT_TRUE(caller.WaitFor(kLongPrompt)) << "caller got: " << caller.Received();
    } else {
        ASSERT_TRUE(session.WaitForRawKeyboard()) << session.Dump();
    }
    ASSERT_TRUE(session.WaitForText(kLongPrompt)) << session.Dump();
    const std::optional<pid_t> door = DoorPid();
    ASSERT_TRUE(door.has_value());
    const std::optional<ProcessStat> before = ReadProcessStat(*door);
    ASSERT_TRUE(before.has_value());

    session.WaitUntil([](const TerminalScreen&) { return false; }, Millis(2000));

    const std::optional<ProcessStat> after = ReadProcessStat(*door);
    ASSERT_TRUE(after.has_value()) << "the door ended\n" << session.Dump();
    const double cpuSeconds = TicksToSeconds(after->cpuTicks - before->cpuTicks);
    EXPECT_LT(cpuSeconds, 0.2) << "CPU time used in two seconds at the prompt";
    EXPECT_EQ(ProcessesWhere(ChildOf, *door), std::vector<pid_t>{}) << "children of the door";

    if (remote) {
        caller.Type("q\r");
    } else {
        session.Type("q\r");
    }
    ASSERT_EQ(session.WaitForExit(), ExitStatus::Exited(0)) << session.Dump();
    EXPECT_EQ(ProcessesWhere(InGroupOf, *door), std::vector<pid_t>{})
        << "left in the door's process group";
}

INSTANTIATE_TEST_SUITE_P(, E2eHangUpNoStuckDoor,
                         ::testing::Values(Seat::kLocalKeyboard, Seat::kRemoteCaller),
                         [](const ::testing::TestParamInfo<Seat>& seat) {
                             return std::string(seat.param == Seat::kLocalKeyboard
                                                    ? "SysopAtTheKeyboard"
                                                    : "CallerOnTheLine");
                         });

}  // namespace
}  // namespace quivex::testing
