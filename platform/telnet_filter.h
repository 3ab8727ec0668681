#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quivex::platform {

// The telnet protocol on the caller's connection, with the door as the server: the caller's
// commands and negotiation never reach the door, and the door's text goes out as telnet wants it.
// Of the options, only echo and go-ahead suppression by the door and binary transmission either
// way are taken; every other is refused.
class TelnetFilter {
public:
    // The caller's negotiation of one option is answered at most this often in a call, and never
    // when it repeats the caller's last one of that option, so that no flood of negotiation (an
    // offer over and over, or an offer and its withdrawal in turn) draws answers without end.
    static constexpr int kNegotiationsPerOption = 8;

    TelnetFilter();
    ~TelnetFilter();
    TelnetFilter(const TelnetFilter&) = delete;
    TelnetFilter& operator=(const TelnetFilter&) = delete;

    // The offer a server opens with: the door echoes and sends without go-aheads, so that the
    // caller's terminal neither echoes locally nor waits for a whole line.
    void Open(std::string& toCaller);
    // The caller's bytes: their text goes to text (IAC IAC as 0xFF, CR NUL and CR LF as CR), the
    // protocol's answers to toCaller. A sequence split between calls is taken up where it ended.
    void Receive(std::string_view fromCaller, std::string& text, std::string& toCaller);
    // The door's text for the caller: 0xFF doubled, a CR not followed by LF as CR NUL. A CR that
    // ends the text counts as bare (CR NUL LF shows as CR LF does).
    void Send(std::string_view text, std::string& toCaller);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace quivex::platform
