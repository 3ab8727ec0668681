#pragma once

#include <array>
#include <string>

namespace quivex {

// The seven terminal strings, numbered 1 to 7: colours of prompt, help, listing and farewell,
// then line erase, screen clear and rubout.
class TermCodes {
public:
    std::string& operator[](int entry) { return entries_.at(static_cast<std::size_t>(entry)); }
    const std::string& operator[](int entry) const {
        return entries_.at(static_cast<std::size_t>(entry));
    }

private:
    std::array<std::string, 8> entries_;  // entry 0 unused
};

// The controls among the terminal strings.
enum class TermCode { kLineErase = 5, kScreenClear = 6, kRubout = 7 };

// What a text is shown as: each style is a colour on the sysop's screen and the colour entry
// that goes with it for the caller.
enum class Style { kPrompt, kHelp, kListing, kFarewell };

constexpr int LocalColourOf(Style style) {
    constexpr int kColours[] = {7, 2, 3, 5};  // white, green, cyan, magenta
    return kColours[static_cast<int>(style)];
}

constexpr int EntryOf(Style style) {
    return static_cast<int>(style) + 1;
}

}  // namespace quivex
