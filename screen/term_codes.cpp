#include "screen/term_codes.h"

namespace quivex {
namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kAnsiLineErase[] = "\x1b[1A\x1b[78D\x1b[K";
// Terminals of the VT kind clear without homing the cursor; the sysop's screen homes it.
constexpr char kAnsiScreenClear[] = "\x1b[2J\x1b[H";
constexpr char kAnsiRubout[] = "\x1b[1D \x1b[1D";
// Back and forth clears the held wrap, which a blank written there would set again.
constexpr char kAnsiRuboutAtRowEnd[] = "\x1b[1D\x1b[1C\x1b[K";
constexpr char kAnsiRuboutOverTheWrap[] = "\x1b[1A\x1b[79C\x1b[K";
constexpr char kAnsiReset[] = "\x1b[0m";
constexpr char kPlainScreenClear[] = "\f";
constexpr char kPlainRubout[] = "<";

}  // namespace

const std::string& TermCodes::ColourOf(Style style) const {
    switch (style) {
        case Style::kPrompt:
            return colours.prompt;
        case Style::kHelp:
            return colours.help;
        case Style::kListing:
            return colours.listing;
        case Style::kFarewell:
            break;
    }
    return colours.farewell;
}

TermCodes BuildTermCodes(bool ansi, const CallerColours& colours) {
    if (ansi) {
        // An ANSI caller's Enter makes a new row too, as on the sysop's screen, so that the line
        // erase that follows blanks the typed line there as well.
        return {.colours = colours,
                .lineErase = kAnsiLineErase,
                .screenClear = kAnsiScreenClear,
                .rubout = kAnsiRubout,
                .ruboutAtRowEnd = kAnsiRuboutAtRowEnd,
                .ruboutOverTheWrap = kAnsiRuboutOverTheWrap,
                .enterEcho = kLineEnd,
                .reset = kAnsiReset,
                .eraseEachRow = true};
    }
    return {.colours = {},
            .lineErase = kLineEnd,
            .screenClear = kPlainScreenClear,
            .rubout = kPlainRubout,
            .ruboutAtRowEnd = kPlainRubout,
            .ruboutOverTheWrap = kPlainRubout,
            .enterEcho = "\r",
            .reset = "",
            .eraseEachRow = false};
}

}  // namespace quivex
