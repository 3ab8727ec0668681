#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "state/session_clock.h"
#include "terminal/call_end.h"
#include "terminal/caller_keys.h"
#include "terminal/screens.h"

namespace quivex {

// The remote caller's line input with its guards: the caller's time, inactivity, the carrier.
class CallerInput {
public:
    // boardName is the name the farewells give.
    CallerInput(const SessionClock& call, const std::string& boardName, Screens& screens,
                platform::Clock& clock)
        : call_(call), boardName_(boardName), screens_(screens), clock_(clock) {}

    // Whole seconds since `start` (a ClockSeconds reading), halves to even, carried across
    // midnight.
    std::int32_t ElapsedSeconds(float start);

    // One line of text, echoed. CR, CR LF, CR NUL and a lone LF each end a line; byte 8 and byte
    // 127 rub out; the keys that are not text are taken out (CallerKeys). A completed line ends
    // with its carriage return; when a guard ends it, aborted is set and text holds the farewell
    // (or, for a lost carrier, what was typed so far).
    void ReadCallerLine(std::string& text, bool& aborted);

    // The caller's completed line, asked for with the prompt, without its carriage return, or the
    // end a guard found.
    Answer ReadCallerAnswer(std::string_view prompt);

    // Asks the caller's terminal whether it reads UTF-8, and takes the question off its screen
    // again; a terminal that does not answer within a second does not.
    bool TerminalReadsUtf8();

    // The time's end, with the beep sounded, once the caller's time is used up: the drop file's
    // seconds, or its minutes, to the second.
    std::optional<CallEnd> CheckSessionTime();

private:
    // The guard that ended a line input, if one did.
    enum class Guard { kNone, kTimeLimit, kInactivity, kCarrier };
    Guard ReadGuardedLine(std::string& text, std::string_view prompt);
    float SecondsSince(float start);
    std::int32_t LimitSeconds() const;
    bool TimeIsUp();
    std::string ExpiredFarewell() const;
    bool IsRestOfEnter(char byte);
    void TakeKeystrokes(std::string& text, char first);
    void TakeKeystroke(std::string& text, char byte, EchoRun& echo, bool& refused);
    std::optional<std::uint8_t> WaitForKeystroke();
    platform::LineLoss Loss();
    bool WarningDue();
    bool TimeLimitReached(std::string_view prompt, const std::string& text);
    bool InactivityTimedOut(float keyStart, std::int32_t& lastBellMark);

    const SessionClock& call_;
    const std::string& boardName_;
    Screens& screens_;
    platform::Clock& clock_;
    // The line feed or NUL that a terminal sends after the carriage return of an Enter may
    // arrive after that line has been returned; it still belongs to that Enter.
    bool lineEndedByCarriageReturn_ = false;
    CallerKeys keys_;
    Utf8Keystrokes utf8Keystrokes_;
    // The seconds left at the last time warning given.
    std::int32_t lastWarningLeft_ = std::numeric_limits<std::int32_t>::max();
};

}  // namespace quivex
