/*
 * Builds a line from the sysop's keys and hands it on as one text field. ReadLocalLine shows the
 * prompt and loops until TypedLine returns a line with no bare comma. TypedLine takes its keys
 * through NextKey, which throws once the keyboard has ended, whereas a keyboard that is gone comes
 * back as a key and ends the call with kSignal.
 */
#include "terminal/local_input.h"

#include "text/run_time_error.h"
#include "text/text_reads.h"

namespace quivex {
namespace {

constexpr int kEnter = 13;
constexpr int kLineFeed = 10;
constexpr int kBackspace = 8;
constexpr int kDelete = 127;
constexpr int kEscape = 27;
constexpr char kQuestion[] = "? ";
constexpr char kRedo[] = "Redo from start";

// A quote left open covers all that follows it: A,B gives true, while "A,B" gives false, and so
// does "A,B with no closing quote.
bool HasCommaOutsideQuotes(std::string_view line) {
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            return true;
        }
    }
    return false;
}

std::string AsTextField(std::string_view line) {
    if (line.find_first_not_of(' ') == std::string_view::npos) {
        return {};
    }
    return TextReader::OverText(line).ReadTextField();
}

}  // namespace

int LocalKeyboard::NextKey() {
    const int key = console_.ReadKey();
    if (key == platform::kKeyboardEnded) {
        throw RunTimeError("the keyboard has ended");
    }
    return key;
}

// Cursor and function keys send escape sequences; they edit nothing here. False when the
// keyboard went while they were read.
bool LocalKeyboard::SkipEscapeSequence() {
    const int introducer = NextKey();
    if (introducer != '[' && introducer != 'O') {
        return introducer != platform::kKeyboardGone;
    }
    int key = NextKey();
    // Reads up to the final byte, 0x40 to 0x7E: for ESC [ 3 ~ the '3' (0x33) goes round the loop
    // and the '~' (0x7E) ends it.
    while ((key < 0x40 || key > 0x7E) && key != platform::kKeyboardGone) {
        key = NextKey();
    }
    return key != platform::kKeyboardGone;
}

std::optional<std::string> LocalKeyboard::TypedLine() {
    std::string line;
    for (;;) {
        const int key = NextKey();
        if (key == platform::kKeyboardGone) {
            return std::nullopt;
        }
        // The flag is a member because a pair can straddle two calls: the carriage return ends one
        // line and its line feed arrives as the first key of the next. A line feed that follows no
        // carriage return ends the line like Enter.
        const bool enterAfterEnter = key == kLineFeed && lastKeyWasEnter_;
        lastKeyWasEnter_ = key == kEnter;
        if (enterAfterEnter) {
            continue;  // the line feed of a carriage return + line feed pair
        }
        if (key == kEnter || key == kLineFeed) {
            screens_.Echo('\r');
            return line;
        }
        if (key == kBackspace || key == kDelete) {
            // With nothing typed there is no rubout, so the prompt stays whole.
            if (!line.empty()) {
                line.pop_back();
                screens_.Rubout();
            }
        } else if (key == kEscape) {
            if (!SkipEscapeSequence()) {
                return std::nullopt;
            }
        } else if (key >= ' ' && line.size() >= kLongestTypedLine) {
            screens_.RefuseKeystroke();
        } else if (key >= ' ') {
            line += static_cast<char>(key);
            screens_.Echo(line.back());
        }
    }
}

Answer LocalKeyboard::ReadLocalLine(std::string_view prompt) {
    for (;;) {
        screens_.ShowLocalPrompt(std::string(prompt) + kQuestion);
        const std::optional<std::string> line = TypedLine();
        if (!line) {
            return {{}, CallEnd{EndReason::kSignal, {}}};
        }
        if (!HasCommaOutsideQuotes(*line)) {
            return {AsTextField(*line), std::nullopt};
        }
        screens_.ShowLocalLine(kRedo);
        screens_.StartTypedLine();
    }
}

}  // namespace quivex
