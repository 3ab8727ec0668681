#include "terminal/caller_keys.h"

#include "text/cp437.h"

namespace quivex {
namespace {

constexpr char kEscape = 27;

bool IsLineByte(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return value >= 32 || byte == '\b' || byte == '\r' || byte == '\n';
}

// The bytes a sequence holds before its final byte: parameters and intermediates.
bool InsideSequence(char byte) {
    return byte >= 0x20 && byte <= 0x3F;
}

}  // namespace

bool CallerKeys::Passes(char byte) {
    switch (state_) {
        case State::kAfterEscape:
            state_ = State::kText;
            if (byte == '[' || byte == 'O') {
                state_ = State::kInSequence;
                return false;
            }
            break;  // the ESC stood alone; this byte is taken as it comes
        case State::kInSequence:
            if (InsideSequence(byte)) {
                return false;
            }
            state_ = State::kText;
            if (byte >= 0x40 && byte <= 0x7E) {
                return false;  // the final byte
            }
            break;  // a byte no sequence holds ends it, and counts for itself
        case State::kText:
            break;
    }
    if (byte == kEscape) {
        state_ = State::kAfterEscape;
        return false;
    }
    return IsLineByte(byte);
}

std::optional<Keystroke> Utf8Keystrokes::Take(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    const bool continues = (value & 0xC0) == 0x80;
    if (!pending_.empty() && !continues) {
        pending_.clear();  // the letter broke off: what came of it is dropped
    }
    if (pending_.empty()) {
        if (value < 0x80) {
            return Keystroke{byte, {}};
        }
        length_ = Utf8SequenceLength(value);
        if (length_ < 2) {
            return Keystroke{'?', "?"};
        }
    }
    pending_ += byte;
    if (pending_.size() < length_) {
        return std::nullopt;
    }
    std::string sent = std::move(pending_);
    pending_.clear();
    const std::optional<Utf8Character> letter = FirstUtf8Character(sent);
    if (!letter) {
        return Keystroke{'?', "?"};
    }
    const std::optional<char> stands = Cp437OfCharacter(letter->code);
    if (!stands) {
        return std::nullopt;
    }
    return Keystroke{*stands, std::move(sent)};
}

}  // namespace quivex
