/*
 * Works out the bytes to send for each thing shown to the caller. CallerBytes lets std::visit pick
 * the Encoder overload for the alternative held, so an alternative without an overload does not
 * compile. Texts go through Text for the terminal's character set, while the control strings of
 * TermCodes are sent as they stand.
 */
#include "screen/caller_bytes.h"

#include "text/cp437.h"

namespace quivex {
namespace {

std::string WithoutControls(std::string_view text) {
    std::string safe(text);
    for (char& c : safe) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) {
            c = '.';
        }
    }
    return safe;
}

// One overload per kind of thing shown, each over the codes of the caller's terminal.
struct Encoder {
    const TermCodes& codes;

    // A text as the caller's terminal reads it: on a UTF-8 terminal, each byte 128-255 as its
    // glyph.
    std::string Text(std::string_view text) const {
        if (!codes.utf8) {
            return std::string(text);
        }
        std::string shown;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            shown += byte < 128 ? std::string_view(&c, 1) : kCp437Glyphs[byte];
        }
        return shown;
    }

    std::string operator()(const shown::Line& line) const {
        std::string bytes = codes.ColourOf(line.style) + Text(line.text) + kCallerLineEnd;
        if (line.style == Style::kFarewell) {
            bytes += codes.reset;
        }
        return bytes;
    }
    std::string operator()(const shown::NextLine& line) const {
        return Text(line.text) + kCallerLineEnd;
    }
    std::string operator()(const shown::UsersLine& line) const {
        // Controls are replaced before Text, which passes bytes below 128 through unchanged and
        // would let an ESC out.
        return codes.ColourOf(line.style) + Text(WithoutControls(line.text)) + kCallerLineEnd;
    }
    std::string operator()(const shown::Prompt& prompt) const {
        return codes.ColourOf(prompt.style) + Text(prompt.text);
    }
    std::string operator()(const shown::Echo& echo) const {
        if (echo.byte == '\r') {
            return codes.enterEcho;
        }
        // Bytes that came as UTF-8 skip Text, which would take each byte from 128 up for a
        // character of its own and encode it again.
        return echo.sent.empty() ? Text(std::string_view(&echo.byte, 1)) : std::string(echo.sent);
    }
    std::string operator()(const shown::LineErase& erase) const {
        std::string bytes;
        // An ANSI erase climbs one row each time, so a line wrapped onto 2 rows needs it twice;
        // where eraseEachRow is false it is sent once, whatever the rows.
        for (int row = 0; row < (codes.eraseEachRow ? erase.rows : 1); ++row) {
            bytes += codes.lineErase;
        }
        return bytes;
    }
    std::string operator()(shown::ScreenClear) const { return codes.screenClear; }
    std::string operator()(const shown::Rubout& rubout) const {
        switch (rubout.place) {
            case RuboutPlace::kInRow:
                return codes.rubout;
            case RuboutPlace::kAtRowEnd:
                return codes.ruboutAtRowEnd;
            case RuboutPlace::kOverTheWrap:
                // Leaves the switch for the return below it. On an ANSI terminal that string goes
                // up a row and 79 columns right, from column 1 to 80, and blanks there.
                break;
        }
        return codes.ruboutOverTheWrap;
    }
    std::string operator()(shown::Bell) const { return "\a"; }
    std::string operator()(const shown::Warning& warning) const {
        return kCallerLineEnd + Text(warning.text) + kCallerLineEnd;
    }
};

}  // namespace

std::string CallerBytes(const TermCodes& codes, const CallerShown& shown) {
    return std::visit(Encoder{codes}, shown);
}

}  // namespace quivex
