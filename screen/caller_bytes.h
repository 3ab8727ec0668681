#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "screen/term_codes.h"
#include "screen/typed_line.h"

namespace quivex {

// What the caller's terminal is to show next. CallerBytes turns each into the bytes to send, so
// that what a caller receives is worked out apart from any line.
namespace shown {

// The colour of the style, the text, a line end; after a farewell the terminal's own colours.
struct Line {
    Style style;
    std::string_view text;
};
// A further line of a block, in the colour its first line set.
struct NextLine {
    std::string_view text;
};
// A line of what other users wrote (a record's fields): "." for each byte a terminal would act
// on (0-31, 127), so that no user's record is a control sequence on another caller's terminal.
struct UsersLine {
    Style style;
    std::string_view text;
};
// The colour of the style and the text, with no line end.
struct Prompt {
    Style style;
    std::string_view text;
};
// A byte the caller typed, shown back; Enter as a new row. A letter the caller's terminal sent
// as UTF-8 goes back as it was sent.
struct Echo {
    char byte;
    std::string_view sent{};
};
// The rows a prompt and the line typed after it took, blanked from the row below them.
struct LineErase {
    int rows = 1;
};
struct ScreenClear {};
struct Rubout {
    RuboutPlace place = RuboutPlace::kInRow;
};
struct Bell {};
// A text on a row of its own, below what the cursor is in, in the colour already set.
struct Warning {
    std::string_view text;
};

}  // namespace shown

using CallerShown =
    std::variant<shown::Line, shown::NextLine, shown::UsersLine, shown::Prompt, shown::Echo,
                 shown::LineErase, shown::ScreenClear, shown::Rubout, shown::Bell, shown::Warning>;

inline constexpr char kCallerLineEnd[] = "\r\n";

// The bytes that show it on the caller's terminal.
std::string CallerBytes(const TermCodes& codes, const CallerShown& shown);

}  // namespace quivex
