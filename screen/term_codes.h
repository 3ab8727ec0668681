#pragma once

#include <string>

namespace quivex {

// What a text is shown as: each style is a colour on the sysop's screen and the colour code that
// goes with it for the caller.
enum class Style { kPrompt, kHelp, kListing, kFarewell };

constexpr int LocalColourOf(Style style) {
    constexpr int kColours[] = {7, 2, 3, 5};  // white, green, cyan, magenta
    return kColours[static_cast<int>(style)];
}

// The colour selections the configuration gives an ANSI caller, one for each style.
struct CallerColours {
    std::string prompt;
    std::string help;
    std::string listing;
    std::string farewell;
};

// The terminal strings of the caller's terminal: the colour of each style, then the controls.
struct TermCodes {
    CallerColours colours;
    std::string lineErase;    // blanks the row above and leaves the cursor at its start
    std::string screenClear;  // blanks the screen, the cursor at the top left
    std::string rubout;       // blanks the character left of the cursor and steps back onto it
    // The rubout of the last column just written, the wrap held back; and of the last column of
    // the row above, from column 1 of a wrapped row. A plain terminal shows its rubout mark.
    std::string ruboutAtRowEnd;
    std::string ruboutOverTheWrap;
    std::string enterEcho;      // what the caller's Enter is echoed as: a new row on both screens
    std::string reset;          // the terminal's own colours again, after the farewell
    bool eraseEachRow = false;  // the line erase blanks one row: a wrapped line needs one a row
    // The caller's terminal reads UTF-8: each byte 128-255 of a text goes as its code page 437
    // glyph, one column as on a PC screen.
    bool utf8 = false;

    const std::string& ColourOf(Style style) const;
};

// The codes of an ANSI or a plain caller's terminal; a plain caller gets no colours whatever the
// configuration says.
TermCodes BuildTermCodes(bool ansi, const CallerColours& colours);

}  // namespace quivex
