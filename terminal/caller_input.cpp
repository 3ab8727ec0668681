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
// How long one pass of the line input waits for a keystroke before its guards look again.
constexpr int kGuardStepMs = 100;
constexpr char kTimeWarning[] = "Your BBS time is about to expire!";
constexpr char kExpiredFarewell[] = "Your BBS time has expired! Returning to ";
constexpr char kTimeoutFarewell[] = "Keyboard input timeout! Returning to ";

// One code page 437 glyph of three UTF-8 bytes, from column 1, then the question where the
// cursor stands: a UTF-8 terminal is then in column 2, a code page 437 one in column 4.
constexpr char kCharsetProbe[] = "\r\xe2\x96\x91\x1b[6n";
constexpr char kProbeErase[] = "\r\x1b[K";
constexpr int kUtf8ProbeColumn = 2;
constexpr float kCharsetAnswerSeconds = 1.0f;

// The column of a cursor position report (ESC [ row ; column R) at the end of what came; 0
// when there is none.
int CursorColumnOf(std::string_view answer) {
    const std::size_t report = answer.rfind("\x1b[");
    const std::size_t separator = answer.find(';', report);
    if (report == std::string_view::npos || separator == std::string_view::npos ||
        !answer.ends_with('R')) {
        return 0;
    }
    int column = 0;
    for (const char c : answer.substr(separator + 1, answer.size() - separator - 2)) {
        if (c < '0' || c > '9' || column > 999) {
            return 0;
        }
        column = column * 10 + (c - '0');
    }
    return column;
}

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

// One keystroke; its echo joins `echo`, which goes out before anything else is shown. Of the
// keys a batch refuses, the first rings the bell.
void CallerInput::TakeKeystroke(std::string& text, char byte, EchoRun& echo, bool& refused) {
    if (IsRestOfEnter(byte) || !keys_.Passes(byte)) {
        return;
    }
    std::string sent;
    if (screens_.Codes().utf8) {
        std::optional<Keystroke> keystroke = utf8Keystrokes_.Take(byte);
        if (!keystroke) {
            return;
        }
        byte = keystroke->byte;
        // A letter that code page 437 has no stand-in for shows as the '?' the line holds.
        sent = byte == '?' ? "?" : std::move(keystroke->sent);
    }
    if (byte == kBackspace || byte == kDelete) {
        if (!text.empty()) {
            text.pop_back();
            screens_.ShowEcho(echo);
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
            screens_.ShowEcho(echo);
            screens_.RefuseKeystroke();
            refused = true;
        }
        return;
    }
    text += byte;
    screens_.AddEcho(echo, byte, sent);
}

// The keystroke and every one waiting behind it, up to the Enter that ends the line, taken in
// as one: pasted text goes as fast as it comes, with one echo and one screen update.
void CallerInput::TakeKeystrokes(std::string& text, char first) {
    EchoRun echo;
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
    screens_.ShowEcho(echo);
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
        screens_.Send(shown::Bell{});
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

bool CallerInput::TerminalReadsUtf8() {
    screens_.SendToCaller(kCharsetProbe);
    const float start = platform::ClockSeconds(clock_);
    std::string answer;
    while (SecondsSince(start) <= kCharsetAnswerSeconds && Loss() == platform::LineLoss::kNone &&
           !answer.ends_with('R')) {
        if (const std::optional<std::uint8_t> byte = WaitForKeystroke()) {
            answer += static_cast<char>(*byte);
        }
    }
    screens_.SendToCaller(kProbeErase);
    return CursorColumnOf(answer) == kUtf8ProbeColumn;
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
