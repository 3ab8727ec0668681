#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/board_samples.h"
#include "tests/support/folder_listing.h"
#include "tests/support/pty_harness.h"
#include "tests/support/telnet_flood.h"
#include "tests/support/telnet_wire.h"

// A caller on a telnet socket who floods the door with commands and never types a byte of text:
// the time limit and the inactivity time-out still end the call on time. The door runs on a
// clock sped up by libfaketime, so a minute of the caller's time passes in seconds.

namespace quivex::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kExpired[] = "Your BBS time has expired!";
constexpr char kTimedOut[] = "Keyboard input timeout!";
// The guards end the call this soon after their moment, in the door's seconds.
constexpr double kWithinASecond = 1.0;
// How long, in the door's seconds, its first prompt may come after its clock started.
constexpr double kPromptLead = 0.5;

std::optional<fs::path> FakeTimeLibrary() {
    for (const char* folder :
         {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib64", "/usr/lib"}) {
        const fs::path library = fs::path(folder) / "faketime" / "libfaketime.so.1";
        if (fs::exists(library)) {
            return library;
        }
    }
    return std::nullopt;
}

// Under AddressSanitizer the preloaded library comes before the sanitizer's runtime.
std::string SanitizerOptions() {
    const char* inherited = std::getenv("ASAN_OPTIONS");
    return std::string(inherited ? inherited : "") + ":verify_asan_link_order=0";
}

struct FloodedCall {
    bool farewell = false;  // the farewell reached the caller
    double farewellAt = 0;  // when, in the door's seconds from its start
    ExitStatus exit;
    std::string text;  // what the caller was sent, telnet taken out
    std::string log;   // the door's log of the call
};

// The door under WWIV's DOOR32.SYS on a TCP socket, telnet on, its clock running `rate` times
// as fast; the caller floods it from the start and waits for `farewell`.
FloodedCall CallUnderFlood(const fs::path& library, const FloodCase& flood,
                           const std::string& secondsLeft, int rate, const std::string& farewell) {
    TempBoard board;
    SocketEnds ends = ConnectSockets(SocketKind::kLoopbackTcp);
    OwnedFd doorEnd(ends.door);
    OwnedFd caller(ends.caller);
    board.WriteConfig({board.Folder().string(), board.Folder().string(), "10"});
    SampleLines drop =
        WithLine(LinesOf(BoardSample("wwiv/door32.sys")), 2, std::to_string(doorEnd.Get()));
    board.WriteFile("door32.sys", TextOf(WithLine(drop, 9, secondsLeft)));
    board.WriteUsers({{"JOHN SMITH", "JOHNNY", "LAKESIDE", "02-03-26", 30}});

    const auto start = Clock::now();
    PtySession door(PtySession::Launch{
        .folder = board.Folder(),
        .environment = {{"LD_PRELOAD", library.string()},
                        {"FAKETIME", "+0 x" + std::to_string(rate)},
                        {"FAKETIME_NO_CACHE", "1"},
                        {"ASAN_OPTIONS", SanitizerOptions()},
                        {"QUIVEX_TELNET", "on"},
                        {"QUIVEX_LOG", (board.Folder() / "QUIVEX.LOG").string()}},
        .standardInput = "/dev/null",
        .standardOutput = "/dev/null",
        .standardError = "/dev/null",
        .handedOver = {doorEnd.Get()}});
    doorEnd.Close();

    FloodedCall call;
    std::string wire;
    {
        TelnetFlood flooding(caller.Get(), flood.opening, flood.repeated);
        const auto deadline = start + Millis(30000);
        // The door's clock starts just before its first prompt: counting from the launch would
        // add its start-up (long under the sanitizers) to the door's seconds.
        std::optional<Clock::time_point> prompted;
        bool open = true;
        while (open && !call.farewell && Clock::now() < deadline) {
            open = ReadAvailable(caller.Get(), kPollStepMs, wire);
            const std::string text = TelnetDecoded(wire).text;
            if (!prompted && text.find("Enter [Name]") != std::string::npos) {
                prompted = Clock::now();
            }
            call.farewell = text.find(farewell) != std::string::npos;
        }
        const std::chrono::duration<double> real = Clock::now() - prompted.value_or(start);
        call.farewellAt = real.count() * rate;
    }
    call.exit = door.WaitForExit();
    while (ReadAvailable(caller.Get(), kPollStepMs, wire)) {
    }
    call.text = TelnetDecoded(wire).text;
    call.log = ReadWhole(board.Folder() / "QUIVEX.LOG").value_or("");
    return call;
}

class E2eTelnetFlood : public ::testing::TestWithParam<FloodCase> {
protected:
    void SetUp() override {
        library_ = FakeTimeLibrary();
        if (!library_) {
            GTEST_SKIP() << "libfaketime is not installed";
        }
    }

    std::optional<fs::path> library_;
};

// The farewell reached the caller within a second of `moment` (the door's seconds), and the door
// ended well.
::testing::AssertionResult EndedAt(const FloodedCall& call, double moment) {
    if (!call.farewell) {
        return ::testing::AssertionFailure()
               << "no farewell; the caller got: " << call.text << "\nthe log: " << call.log;
    }
    ::testing::Test::RecordProperty("farewell_at_faked_seconds", std::to_string(call.farewellAt));
    if (call.farewellAt < moment - kPromptLead || call.farewellAt >= moment + kWithinASecond ||
        call.exit != ExitStatus::Exited(0)) {
        return ::testing::AssertionFailure() << "the farewell at " << call.farewellAt << " s, for "
                                             << moment << " s\nthe log: " << call.log;
    }
    return ::testing::AssertionSuccess();
}

// A minute left, as WWIV writes it: in seconds. The clock runs ten times as fast.
TEST_P(E2eTelnetFlood, TheTimeLimitEndsTheCallWithinASecondOfItsMoment) {
    EXPECT_TRUE(EndedAt(CallUnderFlood(*library_, GetParam(), "60", 10, kExpired), 60.0));
}

// An hour left; no text ever comes, so the inactivity guard ends the call at 180 seconds. The
// clock runs ten times as fast.
TEST_P(E2eTelnetFlood, TheInactivityTimeOutEndsTheCallAt180Seconds) {
    const FloodedCall call = CallUnderFlood(*library_, GetParam(), "3540", 10, kTimedOut);
    EXPECT_TRUE(EndedAt(call, 180.0));
    EXPECT_EQ(call.text.find(kExpired), std::string::npos);
}

const auto kFloodName = [](const auto& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(Kinds, E2eTelnetFlood, ::testing::ValuesIn(TelnetFloodKinds()),
                         kFloodName);

}  // namespace
}  // namespace quivex::testing
