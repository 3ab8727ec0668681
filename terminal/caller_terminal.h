#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "terminal/call_end.h"
#include "terminal/caller_input.h"
#include "terminal/local_input.h"
#include "terminal/screens.h"

namespace quivex {

// A question put to whoever searches: the remote caller, or the sysop at the keyboard.
struct Question {
    std::string_view prompt;  // shown on both screens before the answer
    // What the keyboard's own line input asks with instead, before its "? ", when it has a
    // question of its own (empty: the prompt is shown and the line input asks with "? " alone).
    std::string_view keyboardPrompt{};
    // Done once the prompt is on the screens, before the wait for the answer: what the door
    // makes ready while the caller reads and types.
    std::function<void()> onceShown{};
};

// The caller's terminal as the search sees it: both screens, the line, and one way to ask for a
// line whether the caller or the sysop answers.
class CallerTerminal {
public:
    CallerTerminal(const CallerStyle& style, const SessionClock& call, const std::string& boardName,
                   platform::Platform& host)
        : screens(style, host.console, host.speaker),
          callerInput(call, boardName, screens, host.clock),
          keyboard(screens, host.console),
          style_(style),
          lines_(host.lines) {}

    // The answer without its line end, or the end of the call a guard or the line found.
    Answer AskLine(const Question& question);

    // Opens the caller's line, once.
    void OpenLine(const platform::LineRequest& request);
    // The carrier check point: the silent end once the line has found its caller gone.
    std::optional<CallEnd> CheckCarrier();
    // The same after a fresh look at the line, for work that neither sends nor reads for long.
    std::optional<CallEnd> LookAtLine();
    // Gives the line back, when it was opened; a close that fails is never tried again.
    void CloseLine();
    // What the line is, for the sysop's log.
    std::string DescribeLine();

    Screens screens;
    CallerInput callerInput;
    LocalKeyboard keyboard;

private:
    const CallerStyle& style_;
    platform::LineOpener& lines_;
};

}  // namespace quivex
