#pragma once

namespace quivex {

// Takes out of the caller's keys what is not text for the line: the escape sequences that
// cursor, function and editing keys send (ESC "[" or ESC "O" and what follows, to the final
// byte, however the bytes arrive), a lone ESC, and the control bytes other than Backspace,
// Delete and the Enter forms.
class CallerKeys {
public:
    // Whether the byte goes on to the line; one call for each byte, in order.
    bool Passes(char byte);

private:
    enum class State { kText, kAfterEscape, kInSequence };
    State state_ = State::kText;
};

}  // namespace quivex
