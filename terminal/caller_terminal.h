#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "state/session_info.h"
#include "terminal/caller_input.h"
#include "terminal/caller_link.h"
#include "terminal/local_input.h"
#include "terminal/screens.h"

namespace quivex {

// A question put to whoever searches: the remote caller, or the sysop at the keyboard.
struct Question {
    std::string_view prompt;  // shown on both screens before the answer
    // What the keyboard's own line input asks with instead, before its "? ", when it has a
    // question of its own (empty: the prompt is shown and the line input asks with "? " alone).
    std::string_view keyboardPrompt{};
};

// The caller's terminal as the search sees it: both screens, the line with its carrier watch,
// and one way to ask for a line whether the caller or the sysop answers.
class CallerTerminal {
public:
    CallerTerminal(const SessionInfo& session, platform::Platform& host)
        : screens(session, host.console, host.speaker, host.serial),
          link(host.serial),
          callerInput(session, screens, host.serial, host.clock),
          keyboard(screens, host.console),
          session_(session) {}

    // The answer without its line end; a guard that ends the call throws CallEnds.
    std::string AskLine(const Question& question);

    Screens screens;
    CallerLink link;
    CallerInput callerInput;
    LocalKeyboard keyboard;

private:
    const SessionInfo& session_;
};

}  // namespace quivex
