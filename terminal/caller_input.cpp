#include "terminal/caller_input.h"

#include <cmath>

#include "session/host.h"
#include "session/session_end.h"
#include "session/session_state.h"
#include "terminal/term_output.h"

namespace quivex {
namespace {

constexpr std::int16_t kWarningWindowMinutes = 30;
constexpr std::int32_t kPacingSeconds = 10;
constexpr float kBellsAfter = 150.0f;
constexpr float kTimeoutAfter = 180.0f;
constexpr float kSecondsPerDay = 86400.0f;
constexpr char kBackspace = 8;
constexpr char kBell[] = "\a";
constexpr char kTimeWarning[] = "\r\nYour BBS time is about to expire!\r\n";
constexpr char kExpiredFarewell[] = "Your BBS time has expired! Returning to ";
constexpr char kTimeoutFarewell[] = "Keyboard input timeout! Returning to ";

float SecondsSince(float start) {
    float difference = ClockSeconds() - start;
    if (difference < 0) {
        difference += kSecondsPerDay;  // the clock went past midnight
    }
    return difference;
}

std::int32_t RoundedSeconds(float seconds) {
    return static_cast<std::int32_t>(std::nearbyint(seconds));
}

std::int32_t ElapsedMinutes() {
    return ElapsedSeconds(sessionInfo.startTime) / 60;
}

std::string ExpiredFarewell() {
    return kExpiredFarewell + sessionInfo.boardName;
}

void TakeKeystroke(std::string& text) {
    const char byte = static_cast<char>(Host().serial.SerialReadChar());
    if (byte != kBackspace) {
        text += byte;
        const std::string_view echo(&text.back(), 1);
        SendToCaller(echo);
        ShowLocal(echo);
    } else if (!text.empty()) {
        text.pop_back();
        SendTermCode(7);
        RuboutLocally();
    }
}

// The time-limit guard of one pass: warnings while the window is open, then the expiry.
bool TimeLimitReached() {
    const std::int32_t minutes = ElapsedMinutes();
    const auto windowOpensAt =
        static_cast<std::int16_t>(sessionInfo.minutesLeft - kWarningWindowMinutes);
    if (minutes < windowOpensAt) {
        return false;
    }
    if (ElapsedSeconds(sessionInfo.startTime) % kPacingSeconds == 0) {
        SendToCaller(kBell);
        SendToCaller(kTimeWarning);
        return false;
    }
    return minutes > sessionInfo.minutesLeft;
}

bool InactivityTimedOut(float keyStart) {
    const float idle = SecondsSince(keyStart);
    if (idle <= kBellsAfter) {
        return false;
    }
    if (RoundedSeconds(idle) % kPacingSeconds == 0) {
        SendToCaller(kBell);
    }
    return idle > kTimeoutAfter;
}

}  // namespace

std::int32_t ElapsedSeconds(float start) {
    return RoundedSeconds(SecondsSince(start));
}

void ReadCallerLine(std::string& text, bool& aborted) {
    const float keyStart = ClockSeconds();
    text.clear();
    aborted = false;
    SetLocalColour(7);
    platform::SerialPort& serial = Host().serial;
    for (;;) {
        if (serial.SerialCharWaiting()) {
            TakeKeystroke(text);
        }
        if (TimeLimitReached()) {
            text = ExpiredFarewell();
            aborted = true;
            return;
        }
        if (InactivityTimedOut(keyStart)) {
            text = termCodes[1] + kTimeoutFarewell + sessionInfo.boardName;
            aborted = true;
            return;
        }
        if (serial.SerialCarrierLost()) {
            aborted = true;
            return;
        }
        if (!text.empty() && text.back() == '\r') {
            return;
        }
    }
}

std::string ReadCallerAnswer() {
    std::string line;
    bool aborted = false;
    ReadCallerLine(line, aborted);
    if (aborted) {
        sessionInfo.exitMessage = line;
        EndSession();
    }
    line.pop_back();
    return line;
}

bool CheckSessionTime() {
    if (ElapsedMinutes() <= sessionInfo.minutesLeft) {
        return false;
    }
    sessionInfo.exitMessage = ExpiredFarewell();
    Beep();
    return true;
}

}  // namespace quivex
