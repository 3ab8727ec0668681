#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/board_samples.h"
#include "tests/support/folder_listing.h"
#include "tests/support/pty_harness.h"
#include "tests/support/telnet_flood.h"
#include "tests/support/telnet_wire.h"

// A caller on a telnet socket who floods the door with commands and never types a byte of text:
// SIGTERM, the time limit and the inactivity time-out still end the call on time, and the
// guards' farewell reaches the caller. The door runs on a clock sped up by libfaketime, so a
// minute of the caller's time passes in seconds.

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

// The door under WWIV's DOOR32.SYS on a TCP socket, telnet on, its clock running `rate` times
// as fast, and the caller's end of the socket.
class FloodedDoor {
public:
    FloodedDoor(const fs::path& library, const std::string& secondsLeft, int rate) {
        SocketEnds ends = ConnectSockets(SocketKind::kLoopbackTcp);
        OwnedFd doorEnd(ends.door);
        caller_ = OwnedFd(ends.caller);
        board_.WriteConfig({board_.Folder().string(), board_.Folder().string(), "10"});
        SampleLines drop =
            WithLine(LinesOf(BoardSample("wwiv/door32.sys")), 2, std::to_string(doorEnd.Get()));
        board_.WriteFile("door32.sys", TextOf(WithLine(drop, 9, secondsLeft)));
        board_.WriteUsers({{"JOHN SMITH", "JOHNNY", "LAKESIDE", "02-03-26", 30}});
        door_ = std::make_unique<PtySession>(
            PtySession::Launch{.folder = board_.Folder(),
                               .environment = {{"LD_PRELOAD", library.string()},
                                               {"FAKETIME", "+0 x" + std::to_string(rate)},
                                               {"FAKETIME_NO_CACHE", "1"},
                                               {"ASAN_OPTIONS", SanitizerOptions()},
                                               {"QUIVEX_TELNET", "on"},
                                               {"QUIVEX_LOG", LogPath().string()}},
                               .standardInput = "/dev/null",
                               .standardOutput = "/dev/null",
                               .standardError = "/dev/null",
                               .handedOver = {doorEnd.Get()}});
    }

    int Caller() const { return caller_.Get(); }
    PtySession& Door() { return *door_; }

    // Reads what the door sends until its text holds `text`; false when the stream ends or the
    // deadline passes first.
    bool ReadUntil(std::string_view text, Clock::time_point deadline) {
        for (bool open = true;; open = ReadAvailable(caller_.Get(), kPollStepMs, wire_)) {
            if (Text().find(text) != std::string::npos) {
                return true;
            }
            if (!open || Clock::now() >= deadline) {
                return false;
            }
        }
    }
    // Takes in the rest of what the door sends, until its end of the socket goes.
    void ReadToTheEnd() {
        while (ReadAvailable(caller_.Get(), kPollStepMs, wire_)) {
        }
    }
    // What the caller was sent, telnet taken out.
    std::string Text() const { return TelnetDecoded(wire_).text; }
    // The door's log of the call.
    std::string Log() const { return ReadWhole(LogPath()).value_or(""); }

private:
    fs::path LogPath() const { return board_.Folder() / "QUIVEX.LOG"; }

    TempBoard board_;
    OwnedFd caller_;
    std::unique_ptr<PtySession> door_;
    std::string wire_;
};

// The first prompt: the door's clock starts just before it.
constexpr char kPrompt[] = "Enter [Name]";
// How long a flooded call may take at most, in real seconds.
constexpr Millis kCallLimit{30000};

struct FloodedCall {
    bool farewell = false;  // the farewell reached the caller
    double farewellAt = 0;  // when, in the door's seconds from its first prompt
    ExitStatus exit;
    std::string text;  // what the caller was sent, telnet taken out
    std::string log;   // the door's log of the call
};

// The caller floods the door from the start and waits for `farewell`.
FloodedCall CallUnderFlood(const fs::path& library, const FloodCase& flood,
                           const std::string& secondsLeft, int rate, const std::string& farewell) {
    const auto deadline = Clock::now() + kCallLimit;
    FloodedDoor door(library, secondsLeft, rate);
    FloodedCall call;
    {
        TelnetFlood flooding(door.Caller(), flood.opening, flood.repeated);
        // Counted from the prompt: counting from the launch would add the door's start-up (long
        // under the sanitizers) to its seconds.
        door.ReadUntil(kPrompt, deadline);
        const auto prompted = Clock::now();
        call.farewell = door.ReadUntil(farewell, deadline);
        const std::chrono::duration<double> real = Clock::now() - prompted;
        call.farewellAt = real.count() * rate;
    }
    call.exit = door.Door().WaitForExit();
    door.ReadToTheEnd();
    call.text = door.Text();
    call.log = door.Log();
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

// The board shuts the door down while the caller floods it: the door ends within a second,
// silently, with exit code 0.
TEST_P(E2eTelnetFlood, SigtermEndsTheCallWithinASecond) {
    FloodedDoor door(*library_, "3540", 1);
    TelnetFlood flooding(door.Caller(), GetParam().opening, GetParam().repeated);
    ASSERT_TRUE(door.ReadUntil(kPrompt, Clock::now() + kCallLimit)) << door.Text();
    const auto signalled = Clock::now();
    door.Door().Signal(SIGTERM);
    const ExitStatus exit = door.Door().WaitForExit(Millis(1000));
    const std::chrono::duration<double> took = Clock::now() - signalled;
    EXPECT_EQ(exit, ExitStatus::Exited(0)) << door.Log();
    EXPECT_LT(took.count(), kWithinASecond);
    EXPECT_TRUE(door.Log().ends_with(" end signal\n")) << door.Log();
}

const auto kFloodName = [](const auto& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(Kinds, E2eTelnetFlood, ::testing::ValuesIn(TelnetFloodKinds()),
                         kFloodName);

}  // namespace
}  // namespace quivex::testing
