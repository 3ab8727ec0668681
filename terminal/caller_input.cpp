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
constexpr char kDelete = 127;
constexpr char kEnter = '\r';
constexpr char kLineFeed = '\n';
constexpr char kNul = '\0';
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

// The line feed or NUL that a terminal sends after the carriage return of an Enter may arrive
// after that line has been returned; it still belongs to that Enter.
bool lineEndedByCarriageReturn = false;
// The ten-second mark of the session clock whose time warning has gone out.
std::int32_t lastWarningMark = -1;

std::int32_t ElapsedMinutes() {
    return ElapsedSeconds(sessionInfo.startTime) / 60;
}

std::string ExpiredFarewell() {
    return kExpiredFarewell + sessionInfo.boardName;
}

bool IsRestOfEnter(char byte) {
    const bool rest = lineEndedByCarriageReturn && (byte == kLineFeed || byte == kNul);
    lineEndedByCarriageReturn = false;
    return rest;
}

// Enter ends the line on both screens; an ANSI caller gets a new row too, as the sysop's screen
// does, so that the line erase that follows blanks the typed line there as well.
void EchoEnter() {
    SendToCaller(sessionInfo.ansi ? kCallerLineEnd : "\r");
    ShowLocal("\r");
}

void TakeKeystroke(std::string& text) {
    char byte = static_cast<char>(Host().serial.SerialReadChar());
    if (IsRestOfEnter(byte)) {
        return;
    }
    if (byte == kBackspace || byte == kDelete) {
        if (!text.empty()) {
            text.pop_back();
            SendTermCode(7);
            RuboutLocally();
        }
        return;
    }
    if (byte == kLineFeed) {
        byte = kEnter;  // a terminal that ends its lines with a line feed alone
    } else if (byte == kEnter) {
        lineEndedByCarriageReturn = true;
    }
    text += byte;
    if (byte == kEnter) {
        EchoEnter();
        return;
    }
    const std::string_view echo(&text.back(), 1);
    SendToCaller(echo);
    ShowLocal(echo);
}

// One warning per ten-second mark of the session clock; passes within the mark make no expiry
// test, as before.
bool AtWarningMark() {
    const std::int32_t seconds = ElapsedSeconds(sessionInfo.startTime);
    if (seconds % kPacingSeconds != 0) {
        return false;
    }
    if (seconds != lastWarningMark) {
        lastWarningMark = seconds;
        SendToCaller(kBell);
        SendToCaller(kTimeWarning);
    }
    return true;
}

// The time-limit guard of one pass: warnings while the window is open, then the expiry.
bool TimeLimitReached() {
    const std::int32_t minutes = ElapsedMinutes();
    const auto windowOpensAt =
        static_cast<std::int16_t>(sessionInfo.minutesLeft - kWarningWindowMinutes);
    if (minutes < windowOpensAt) {
        return false;
    }
    return !AtWarningMark() && minutes > sessionInfo.minutesLeft;
}

// One bell per ten-second mark of the wait from 150 seconds on; lastBellMark is the wait's own.
bool InactivityTimedOut(float keyStart, std::int32_t& lastBellMark) {
    const float idle = SecondsSince(keyStart);
    if (idle <= kBellsAfter) {
        return false;
    }
    const std::int32_t seconds = RoundedSeconds(idle);
    if (seconds % kPacingSeconds == 0 && seconds != lastBellMark) {
        lastBellMark = seconds;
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
    std::int32_t lastBellMark = -1;
    for (;;) {
        if (serial.SerialCharWaiting()) {
            TakeKeystroke(text);
        }
        if (TimeLimitReached()) {
            text = ExpiredFarewell();
            aborted = true;
            return;
        }
        if (InactivityTimedOut(keyStart, lastBellMark)) {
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

void ResetCallerInput() {
    lineEndedByCarriageReturn = false;
    lastWarningMark = -1;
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
