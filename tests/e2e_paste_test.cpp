#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "tests/support/pty_harness.h"

// The real program with a caller who pastes megabytes into the prompt: the door takes them in
// as fast as they come (whole reads, one echo a read), keeps 255 of them, and a hang-up right
// after the paste ends it within a second.
namespace quivex::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kPastedBytes = 2 << 20;

TEST(E2ePaste, TwoMegabytesAreTakenInAtOnceAndAHangUpAfterThemIsSeenAtOnce) {
    TempBoard board;
    CallerLine caller;
    board.WriteStandardConfig("10");
    board.WriteDropFile({});
    board.WriteUsers({});
    PtySession session(
        {.folder = board.Folder(), .environment = {{"QUIVEX_COM1", caller.DevicePath()}}});
    ASSERT_TRUE(caller.WaitFor(kLongPrompt)) << "caller got: " << caller.Received();

    const auto pasting = Clock::now();
    caller.Type(std::string(kPastedBytes, 'a'));  // returns once the door has read nearly all
    const auto pasted = Clock::now() - pasting;
    EXPECT_LT(pasted, std::chrono::seconds(2))
        << std::chrono::duration_cast<Millis>(pasted).count() << " ms for the paste";

    const auto ending = Clock::now();
    caller.HangUp();
    EXPECT_EQ(session.WaitForExit(Millis(3000)), ExitStatus::Exited(0)) << session.Dump();
    EXPECT_LT(Clock::now() - ending, std::chrono::seconds(1));
    const std::string_view prompt = kLongPrompt;
    const auto inPrompt = std::count(prompt.begin(), prompt.end(), 'a');
    std::ptrdiff_t shown = 0;
    for (const std::string& row : session.Screen().NonBlankRows()) {
        shown += std::count(row.begin(), row.end(), 'a');
    }
    EXPECT_EQ(shown - inPrompt, 255) << "the typed line holds 255 bytes\n" << session.Dump();
}

}  // namespace
}  // namespace quivex::testing
