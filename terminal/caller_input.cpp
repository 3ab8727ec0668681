#include "terminal/caller_input.h"

#include <cmath>

namespace quivex {
namespace {

constexpr std::int16_t kWarningWindowMinutes = 30;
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
constexpr char kTimeWarning[] = "\r\nYour BBS time is about to expire!\r\n";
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

std::int32_t CallerInput::ElapsedMinutes() {
    return ElapsedSeconds(call_.startTime) / 60;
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
    if (IsRestOfEnter(byte)) {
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

// One warning per ten-second mark of the session clock; passes within the mark make no expiry
// test.
bool CallerInput::AtWarningMark() {
    const std::int32_t seconds = ElapsedSeconds(call_.startTime);
    if (seconds % kPacingSeconds != 0) {
        return false;
    }
    if (seconds != lastWarningMark_) {
        lastWarningMark_ = seconds;
        screens_.SendToCaller(kBell);
        screens_.SendToCaller(kTimeWarning);
    }
    return true;
}

// The time-limit guard of one pass: warnings while the window is open, then the expiry.
bool CallerInput::TimeLimitReached() {
    const std::int32_t minutes = ElapsedMinutes();
    const auto windowOpensAt = static_cast<std::int16_t>(call_.minutesLeft - kWarningWindowMinutes);
    if (minutes < windowOpensAt) {
        return false;
    }
    return !AtWarningMark() && minutes > call_.minutesLeft;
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

CallerInput::Guard CallerInput::ReadGuardedLine(std::string& text) {
    const float keyStart = platform::ClockSeconds(clock_);
    text.clear();
    screens_.SetLocalColour(LocalColourOf(Style::kPrompt));
    std::int32_t lastBellMark = -1;
    for (;;) {
        if (const std::optional<std::uint8_t> byte = WaitForKeystroke()) {
            TakeKeystrokes(text, static_cast<char>(*byte));
        }
        if (TimeLimitReached()) {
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
    aborted = ReadGuardedLine(text) != Guard::kNone;
}

Answer CallerInput::ReadCallerAnswer() {
    std::string line;
    switch (ReadGuardedLine(line)) {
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
    if (ElapsedMinutes() <= call_.minutesLeft) {
        return std::nullopt;
    }
    screens_.Beep();
    return CallEnd{EndReason::kTimeExpired, ExpiredFarewell()};
}

}  // namespace quivex
