#include "terminal/caller_input.h"

#include <array>
#include <cmath>

namespace quivex {
namespace {

// A warning when this many seconds of the caller's time are left: at 3, 2 and 1 minutes.
constexpr std::array<std::int32_t, 3> kWarningsAtSecondsLeft = {60, 120, 180};
constexpr std::int32_t kSecondsPerMinute = 60;
constexpr std::int32_t kPacingSeconds = 10;
constexpr float kBellsAfter = 150.0f;
constexpr float kTimeoutAfter = 180.0f;
constexpr float kSecondsPerDay = 86400.0f;
constexpr char kBackspace = 8;
constexpr char kDelete = 127;
constexpr char kEnter = '\r';
constexpr char kLineFeed = '\n';
constexpr char kNul = '\0';
constexpr char kBell[] = "\a";
// How long one pass of the line input waits for a keystroke before its guards look again.
constexpr int kGuardStepMs = 100;
constexpr char kTimeWarning[] = "Your BBS time is about to expire!";
constexpr char kExpiredFarewell[] = "Your BBS time has expired! Returning to ";
constexpr char kTimeoutFarewell[] = "Keyboard input timeout! Returning to ";

std::int32_t RoundedSeconds(float seconds) {
    return static_cast<std::int32_t>(std::nearbyint(seconds));
}

}  // namespace

float CallerInput::SecondsSince(float start) {
    float difference = platform::ClockSeconds(clock_) - start;
    if (difference < 0) {
        difference += kSecondsPerDay;  // the clock went past midnight
    }
    return difference;
}

std::int32_t CallerInput::ElapsedSeconds(float start) {
    return RoundedSeconds(SecondsSince(start));
}

std::int32_t CallerInput::LimitSeconds() const {
    return call_.secondsLeft.value_or(call_.minutesLeft * kSecondsPerMinute);
}

bool CallerInput::TimeIsUp() {
    return SecondsSince(call_.startTime) >= static_cast<float>(LimitSeconds());
}

std::string CallerInput::ExpiredFarewell() const {
    return kExpiredFarewell + boardName_;
}

bool CallerInput::IsRestOfEnter(char byte) {
    const bool rest = lineEndedByCarriageReturn_ && (byte == kLineFeed || byte == kNul);
    lineEndedByCarriageReturn_ = false;
    return rest;
}

void CallerInput::ShowEcho(std::string& echo) {
    if (!echo.empty()) {
        screens_.Echo(echo);
        echo.clear();
    }
}

// One keystroke; its echo joins `echo`, which goes out before anything else is shown. Of the
// keys a batch refuses, the first rings the bell.
void CallerInput::TakeKeystroke(std::string& text, char byte, std::string& echo, bool& refused) {
    if (IsRestOfEnter(byte) || !keys_.Passes(byte)) {
        return;
    }
    if (byte == kBackspace || byte == kDelete) {
        if (!text.empty()) {
            text.pop_back();
            ShowEcho(echo);
            screens_.Rubout();
        }
        return;
    }
    if (byte == kLineFeed) {
        byte = kEnter;  // a terminal that ends its lines with a line feed alone
    } else if (byte == kEnter) {
        lineEndedByCarriageReturn_ = true;
    }
    if (byte != kEnter && text.size() >= kLongestTypedLine) {
        if (!refused) {
            ShowEcho(echo);
            screens_.RefuseKeystroke();
            refused = true;
        }
        return;
    }
    text += byte;
    echo += byte;
}

// The keystroke and every one waiting behind it, up to the Enter that ends the line, taken in
// as one: pasted text goes as fast as it comes, with one echo and one screen update.
void CallerInput::TakeKeystrokes(std::string& text, char first) {
    std::string echo;
    bool refused = false;
    std::optional<std::uint8_t> next = static_cast<std::uint8_t>(first);
    for (;;) {
        TakeKeystroke(text, static_cast<char>(*next), echo, refused);
        if (!text.empty() && text.back() == kEnter) {
            break;
        }
        next = screens_.Line()->WaitForByte(0);
        if (!next) {
            break;
        }
    }
    ShowEcho(echo);
}

// A warning is due once the call reaches the moment of a mark that came after its start and
// that no warning has been given for; marks passed together get one warning, the last's.
bool CallerInput::WarningDue() {
    const float used = SecondsSince(call_.startTime);
    for (const std::int32_t left : kWarningsAtSecondsLeft) {
        const std::int32_t at = LimitSeconds() - left;
        if (left < lastWarningLeft_ && at > 0 && used >= static_cast<float>(at)) {
            lastWarningLeft_ = left;
            return true;
        }
    }
    return false;
}

// The time-limit guard of one pass: the expiry, or a warning on a row of its own with the
// prompt and the line so far shown again below it.
bool CallerInput::TimeLimitReached(std::string_view prompt, const std::string& text) {
    if (TimeIsUp()) {
        return true;
    }
    if (WarningDue()) {
        screens_.InterruptTypedLine(kTimeWarning, std::string(prompt) + text);
    }
    return false;
}

// One bell per ten-second mark of the wait from 150 seconds on; lastBellMark is the wait's own.
bool CallerInput::InactivityTimedOut(float keyStart, std::int32_t& lastBellMark) {
    const float idle = SecondsSince(keyStart);
    if (idle <= kBellsAfter) {
        return false;
    }
    const std::int32_t seconds = RoundedSeconds(idle);
    if (seconds % kPacingSeconds == 0 && seconds != lastBellMark) {
        lastBellMark = seconds;
        screens_.SendToCaller(kBell);
    }
    return idle > kTimeoutAfter;
}

std::optional<std::uint8_t> CallerInput::WaitForKeystroke() {
    platform::CallerLine* line = screens_.Line();
    return line != nullptr ? line->WaitForByte(kGuardStepMs) : std::nullopt;
}

platform::LineLoss CallerInput::Loss() {
    const platform::CallerLine* line = screens_.Line();
    return line != nullptr ? line->Gone() : platform::LineLoss::kNone;
}

CallerInput::Guard CallerInput::ReadGuardedLine(std::string& text, std::string_view prompt) {
    const float keyStart = platform::ClockSeconds(clock_);
    text.clear();
    screens_.SetLocalColour(LocalColourOf(Style::kPrompt));
    std::int32_t lastBellMark = -1;
    for (;;) {
        if (const std::optional<std::uint8_t> byte = WaitForKeystroke()) {
            TakeKeystrokes(text, static_cast<char>(*byte));
        }
        if (TimeLimitReached(prompt, text)) {
            text = ExpiredFarewell();
            return Guard::kTimeLimit;
        }
        if (InactivityTimedOut(keyStart, lastBellMark)) {
            text = screens_.Codes().colours.prompt + kTimeoutFarewell + boardName_;
            return Guard::kInactivity;
        }
        if (Loss() != platform::LineLoss::kNone) {
            return Guard::kCarrier;
        }
        if (!text.empty() && text.back() == kEnter) {
            return Guard::kNone;
        }
    }
}

void CallerInput::ReadCallerLine(std::string& text, bool& aborted) {
    aborted = ReadGuardedLine(text, {}) != Guard::kNone;
}

Answer CallerInput::ReadCallerAnswer(std::string_view prompt) {
    std::string line;
    switch (ReadGuardedLine(line, prompt)) {
        case Guard::kNone:
            line.pop_back();
            return {line, std::nullopt};
        case Guard::kTimeLimit:
            return {{}, CallEnd{EndReason::kTimeExpired, line}};
        case Guard::kInactivity:
            return {{}, CallEnd{EndReason::kInactivity, line}};
        case Guard::kCarrier:
            break;
    }
    return {{}, EndOfLoss(Loss(), line)};
}

std::optional<CallEnd> CallerInput::CheckSessionTime() {
    if (!TimeIsUp()) {
        return std::nullopt;
    }
    screens_.Beep();
    return CallEnd{EndReason::kTimeExpired, ExpiredFarewell()};
}

}  // namespace quivex
