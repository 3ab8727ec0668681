// The telnet filter over any bytes from the caller and any text from the door. What the caller
// sends reaches the door as the text a plain reading of the protocol gives, the same whether it
// comes whole or in pieces, and the filter answers with nothing but negotiation, each option a
// bounded number of times; the door's text, sent and read back by another filter, is the text
// again with each CR LF read as Enter.
//
// Input: a byte n, then n bytes that give the lengths of the first n pieces (the rest is the
// last piece), then the bytes themselves.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "platform/telnet_filter.h"

namespace {

using quivex::platform::TelnetFilter;

constexpr unsigned char kIac = 0xFF;
constexpr unsigned char kSb = 0xFA;
constexpr unsigned char kSe = 0xF0;
constexpr unsigned char kWill = 0xFB;
constexpr unsigned char kDont = 0xFE;
constexpr std::size_t kMostPieces = 16;

struct Input {
    std::string_view bytes;
    std::vector<std::string_view> pieces;  // the bytes in the order they arrive
};

Input SplitInput(const std::uint8_t* data, std::size_t size) {
    Input input;
    const std::size_t cuts = size == 0 ? 0 : data[0] % kMostPieces;
    const std::size_t header = size == 0 ? 0 : std::min(size, 1 + cuts);
    input.bytes = std::string_view(reinterpret_cast<const char*>(data) + header, size - header);
    std::string_view rest = input.bytes;
    for (std::size_t i = 1; i < header; ++i) {
        const std::size_t length = std::min<std::size_t>(data[i], rest.size());
        input.pieces.push_back(rest.substr(0, length));
        rest.remove_prefix(length);
    }
    input.pieces.push_back(rest);
    return input;
}

// The caller's text by RFC 854 as the door reads it: every command taken out with what belongs
// to it (the option of a negotiation, a whole subnegotiation however long, which also ends at an
// IAC that is followed by neither SE nor IAC), IAC IAC as 0xFF, and a NUL or LF right after a
// CR of the text taken out.
class PlainTelnetReading {
public:
    std::string Text(std::string_view bytes) {
        std::string text;
        for (const char c : bytes) {
            Take(static_cast<unsigned char>(c), text);
        }
        return text;
    }

private:
    enum class State { kText, kCommand, kOption, kSubOption, kSub, kSubCommand };

    void Take(unsigned char byte, std::string& text) {
        switch (state_) {
            case State::kText:
                if (byte == kIac) {
                    state_ = State::kCommand;
                } else {
                    TakeText(byte, text);
                }
                return;
            case State::kCommand:
                TakeCommand(byte, text);
                return;
            case State::kOption:
                state_ = State::kText;
                return;
            case State::kSubOption:
                state_ = State::kSub;
                return;
            case State::kSub:
                state_ = byte == kIac ? State::kSubCommand : State::kSub;
                return;
            case State::kSubCommand:
                if (byte == kSe) {
                    state_ = State::kText;
                } else if (byte == kIac) {
                    state_ = State::kSub;
                } else {
                    TakeCommand(byte, text);
                }
                return;
        }
    }

    void TakeCommand(unsigned char byte, std::string& text) {
        if (byte == kIac) {
            TakeText(kIac, text);
            state_ = State::kText;
        } else if (byte == kSb) {
            state_ = State::kSubOption;
        } else if (byte >= kWill && byte <= kDont) {
            state_ = State::kOption;
        } else {
            state_ = State::kText;
        }
    }

    void TakeText(unsigned char byte, std::string& text) {
        const bool endsCr = afterCr_ && (byte == '\0' || byte == '\n');
        afterCr_ = byte == '\r';
        if (!endsCr) {
            text += static_cast<char>(byte);
        }
    }

    State state_ = State::kText;
    bool afterCr_ = false;
};

struct Received {
    std::string text;
    std::string answers;
};

Received ReceiveInPieces(const std::vector<std::string_view>& pieces) {
    TelnetFilter filter;
    std::string offer;
    filter.Open(offer);
    Received received;
    for (const std::string_view piece : pieces) {
        filter.Receive(piece, received.text, received.answers);
    }
    return received;
}

// Answers are whole negotiations: IAC, one of WILL, WONT, DO and DONT, and an option.
bool OnlyNegotiation(std::string_view answers) {
    if (answers.size() % 3 != 0) {
        return false;
    }
    for (std::size_t at = 0; at < answers.size(); at += 3) {
        const auto command = static_cast<unsigned char>(answers[at + 1]);
        if (static_cast<unsigned char>(answers[at]) != kIac || command < kWill || command > kDont) {
            return false;
        }
    }
    return true;
}

// The most answers any one option drew.
int MostAnswersOfAnOption(std::string_view answers) {
    std::array<int, 256> perOption{};
    for (std::size_t at = 2; at < answers.size(); at += 3) {
        ++perOption[static_cast<unsigned char>(answers[at])];
    }
    return *std::max_element(perOption.begin(), perOption.end());
}

void CheckReceive(const Input& input) {
    const Received whole = ReceiveInPieces({input.bytes});
    const Received pieces = ReceiveInPieces(input.pieces);
    Require(whole.text == PlainTelnetReading().Text(input.bytes));
    Require(pieces.text == whole.text);
    Require(pieces.answers == whole.answers);
    Require(OnlyNegotiation(whole.answers));
    // A flood of negotiation is answered at most byte for byte: the door's answers never
    // outgrow what the caller sent.
    Require(whole.answers.size() <= input.bytes.size());
    // Nor do they grow without end: each option is answered a bounded number of times.
    Require(MostAnswersOfAnOption(whole.answers) <= TelnetFilter::kNegotiationsPerOption);
}

// What the door's text reads as at the caller's end: each CR LF as one CR, the rest as it is.
std::string WithCrLfAsCr(std::string_view text) {
    std::string read;
    for (std::size_t i = 0; i < text.size(); ++i) {
        read += text[i];
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        }
    }
    return read;
}

void CheckSend(const Input& input) {
    TelnetFilter door;
    std::string wire;
    door.Open(wire);
    wire.clear();
    std::string expected;
    for (const std::string_view piece : input.pieces) {
        door.Send(piece, wire);
        expected += WithCrLfAsCr(piece);
    }
    TelnetFilter caller;
    Received read;
    caller.Receive(wire, read.text, read.answers);
    Require(read.text == expected);
    Require(read.answers.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Input input = SplitInput(data, size);
    CheckReceive(input);
    CheckSend(input);
    return 0;
}
