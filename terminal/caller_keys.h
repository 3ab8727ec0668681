#pragma once

#include <optional>
#include <string>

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

// A keystroke of a caller whose terminal sends UTF-8: the code page 437 byte that stands for
// the letter, and the bytes the terminal sent for it.
struct Keystroke {
    char byte;
    std::string sent;
    bool operator==(const Keystroke&) const = default;
};

// Gathers the bytes of each UTF-8 letter until it is whole; ASCII passes as it comes.
class Utf8Keystrokes {
public:
    // The keystroke the byte completes: none while a letter is still arriving, or for a mark
    // that combines with the letter before it. A byte that starts no letter, or breaks one off,
    // is '?'.
    std::optional<Keystroke> Take(char byte);

private:
    std::string pending_;
    std::size_t length_ = 0;  // of the letter now arriving
};

}  // namespace quivex
