#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Telnet as the caller's client puts it on the wire and takes it off.
namespace quivex::testing {

// A literal's bytes, NULs included.
template <std::size_t N>
std::string Wire(const char (&bytes)[N]) {
    return std::string(bytes, N - 1);
}

inline constexpr char kIac = '\xFF';
inline const std::string kTelnetOffer = Wire("\xFF\xFB\x01\xFF\xFB\x03");  // IAC WILL ECHO, SGA

// Text as telnet carries it either way: 0xFF doubled, CR as CR NUL (no CR LF is in the tests).
inline std::string TelnetEncoded(std::string_view text) {
    std::string wire;
    for (const char byte : text) {
        wire += byte;
        if (byte == kIac) {
            wire += kIac;
        } else if (byte == '\r') {
            wire += '\0';
        }
    }
    return wire;
}

// What arrived over telnet: the text, and every command whole, in the order they came.
struct TelnetReceived {
    std::string text;                   // IAC IAC as one 0xFF, CR NUL as a bare CR
    std::vector<std::string> commands;  // negotiations, subnegotiations to their IAC SE, others
};

namespace telnet_detail {

constexpr char kSe = '\xF0';
constexpr char kSb = '\xFA';
constexpr char kWill = '\xFB';
constexpr char kDont = '\xFE';

// The length of the command at `at` (an IAC); a command cut off by the end runs to the end.
inline std::size_t CommandLength(std::string_view wire, std::size_t at) {
    if (at + 1 >= wire.size()) {
        return wire.size() - at;
    }
    const char command = wire[at + 1];
    if (command >= kWill && command <= kDont) {
        return std::min<std::size_t>(3, wire.size() - at);
    }
    if (command != kSb) {
        return 2;
    }
    std::size_t end = at + 2;
    while (end + 1 < wire.size() && !(wire[end] == kIac && wire[end + 1] == kSe)) {
        end += wire[end] == kIac ? 2U : 1U;
    }
    return std::min(end + 2, wire.size()) - at;
}

}  // namespace telnet_detail

inline TelnetReceived TelnetDecoded(std::string_view wire) {
    TelnetReceived received;
    std::size_t at = 0;
    while (at < wire.size()) {
        const bool pair = at + 1 < wire.size();
        if (wire[at] == kIac && pair && wire[at + 1] == kIac) {
            received.text += kIac;
            at += 2;
        } else if (wire[at] == kIac) {
            const std::size_t length = telnet_detail::CommandLength(wire, at);
            received.commands.emplace_back(wire.substr(at, length));
            at += length;
        } else if (wire[at] == '\r' && pair && wire[at + 1] == '\0') {
            received.text += '\r';
            at += 2;
        } else {
            received.text += wire[at++];
        }
    }
    return received;
}

}  // namespace quivex::testing
