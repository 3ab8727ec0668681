#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"
#include "terminal/call_end.h"
#include "terminal/screens.h"

namespace quivex {

// The sysop's keyboard in a local session.
class LocalKeyboard {
public:
    LocalKeyboard(Screens& screens, platform::ConsoleDevice& console)
        : screens_(screens), console_(console) {}

    // A line: the prompt and "? ", the keys echoed, backspace, Enter; the line is taken as one
    // text field, and a comma outside double quotes asks again. The board's signal ends the call.
    Answer ReadLocalLine(std::string_view prompt);

private:
    int NextKey();
    bool SkipEscapeSequence();
    std::optional<std::string> TypedLine();

    Screens& screens_;
    platform::ConsoleDevice& console_;
    bool lastKeyWasEnter_ = false;
};

}  // namespace quivex
