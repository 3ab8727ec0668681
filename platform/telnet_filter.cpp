#include "platform/telnet_filter.h"

#include <libtelnet.h>

#include <array>
#include <new>
#include <string>
#include <string_view>

namespace quivex::platform {
namespace {

// What the door takes when the caller asks: it echoes and suppresses go-aheads itself, lets the
// caller suppress them too, and sends or receives 8 bits either way (its text is CP437).
constexpr telnet_telopt_t kTakenOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

constexpr char kNul = '\0';

struct FreeTelnet {
    void operator()(telnet_t* telnet) const { telnet_free(telnet); }
};

// What of the caller's commands the library sees. The caller's subnegotiations (IAC SB ... IAC
// SE) are taken out: the door takes no option that has one, and the library lets some through as
// text (the rest of one longer than its buffer; what follows one it cannot parse when a command
// cuts it short) and starts inflating all that follows a COMPRESS2 one. A negotiation that repeats
// the caller's last one of its option asks for nothing new and is taken out too, and each option
// is negotiated a bounded number of times: the library answers each negotiation it sees, so a
// flood of offers would otherwise queue answers without end ahead of the door's own text. Text
// and every other command pass as they came.
class CommandSieve {
public:
    // The bytes less what is taken out, valid until the next call; a command or a
    // subnegotiation split between calls is taken up where it ended.
    const std::string& Sift(std::string_view fromCaller) {
        passed_.clear();
        for (const char c : fromCaller) {
            Take(static_cast<unsigned char>(c));
        }
        return passed_;
    }

private:
    enum class State { kText, kCommand, kOption, kSubOption, kSub, kSubCommand };

    // The caller's negotiations of one option so far.
    struct Negotiated {
        unsigned char last = 0;  // its last verb, WILL to DONT; 0 before the first
        int count = 0;
    };

    void Take(unsigned char byte) {
        switch (state_) {
            case State::kText:
                if (byte == TELNET_IAC) {
                    state_ = State::kCommand;  // held until the command shows what it is
                } else {
                    Pass(byte);
                }
                return;
            case State::kCommand:
                TakeCommand(byte);
                return;
            case State::kOption:
                TakeNegotiation(byte);
                state_ = State::kText;
                return;
            case State::kSubOption:
                state_ = State::kSub;  // any byte, 255 too, is the option
                return;
            case State::kSub:
                state_ = byte == TELNET_IAC ? State::kSubCommand : State::kSub;
                return;
            case State::kSubCommand:
                // IAC SE ends it, IAC IAC is a 255 within it; any other command ends it too.
                if (byte == TELNET_SE) {
                    state_ = State::kText;
                } else if (byte == TELNET_IAC) {
                    state_ = State::kSub;
                } else {
                    TakeCommand(byte);
                }
                return;
        }
    }

    // The byte after an IAC: a subnegotiation or a negotiation begins, or the command goes on.
    void TakeCommand(unsigned char byte) {
        if (byte == TELNET_SB) {
            state_ = State::kSubOption;
        } else if (byte >= TELNET_WILL && byte <= TELNET_DONT) {
            verb_ = byte;  // held until its option shows whether it passes
            state_ = State::kOption;
        } else {
            Pass(TELNET_IAC);
            Pass(byte);
            state_ = State::kText;
        }
    }

    void TakeNegotiation(unsigned char option) {
        Negotiated& negotiated = negotiated_[option];
        if (negotiated.last == verb_ || negotiated.count == TelnetFilter::kNegotiationsPerOption) {
            return;
        }
        negotiated.last = verb_;
        ++negotiated.count;
        Pass(TELNET_IAC);
        Pass(verb_);
        Pass(option);
    }

    void Pass(unsigned char byte) { passed_ += static_cast<char>(byte); }

    State state_ = State::kText;
    unsigned char verb_ = 0;  // of the negotiation whose option comes next
    std::array<Negotiated, 256> negotiated_{};
    std::string passed_;
};

}  // namespace

struct TelnetFilter::State {
    std::unique_ptr<telnet_t, FreeTelnet> telnet;
    CommandSieve sieve;
    std::string* text = nullptr;
    std::string* toCaller = nullptr;
    bool afterCr = false;  // the caller's last text byte was a CR

    static void OnEvent(telnet_t* /*telnet*/, telnet_event_t* event, void* self) {
        static_cast<State*>(self)->Take(*event);
    }

    // Negotiation, subnegotiation and every other command are answered by the library or
    // passed over; only text and what the library sends are kept.
    void Take(const telnet_event_t& event) {
        if (event.type == TELNET_EV_DATA && text != nullptr) {
            TakeText({event.data.buffer, event.data.size});
        } else if (event.type == TELNET_EV_SEND && toCaller != nullptr) {
            toCaller->append(event.data.buffer, event.data.size);
        }
    }

    // A telnet line end (CR LF) or bare CR (CR NUL) is the door's Enter, one CR.
    void TakeText(std::string_view bytes) {
        for (const char byte : bytes) {
            const bool endsCr = afterCr && (byte == kNul || byte == '\n');
            afterCr = byte == '\r';
            if (!endsCr) {
                *text += byte;
            }
        }
    }

    // Points the library's output at the given texts for one call.
    void Route(std::string* textTo, std::string* toCallerTo) {
        text = textTo;
        toCaller = toCallerTo;
    }
};

TelnetFilter::TelnetFilter() : state_(std::make_unique<State>()) {
    state_->telnet.reset(telnet_init(kTakenOptions, State::OnEvent, 0, state_.get()));
    if (!state_->telnet) {
        throw std::bad_alloc();
    }
}

TelnetFilter::~TelnetFilter() = default;

void TelnetFilter::Open(std::string& toCaller) {
    state_->Route(nullptr, &toCaller);
    telnet_negotiate(state_->telnet.get(), TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(state_->telnet.get(), TELNET_WILL, TELNET_TELOPT_SGA);
    state_->Route(nullptr, nullptr);
}

void TelnetFilter::Receive(std::string_view fromCaller, std::string& text, std::string& toCaller) {
    state_->Route(&text, &toCaller);
    const std::string& passed = state_->sieve.Sift(fromCaller);
    telnet_recv(state_->telnet.get(), passed.data(), passed.size());
    state_->Route(nullptr, nullptr);
}

void TelnetFilter::Send(std::string_view text, std::string& toCaller) {
    state_->Route(nullptr, &toCaller);
    telnet_t* telnet = state_->telnet.get();
    std::size_t start = 0;
    for (std::size_t cr = text.find('\r'); cr != std::string_view::npos;
         cr = text.find('\r', cr + 1)) {
        if (cr + 1 < text.size() && text[cr + 1] == '\n') {
            continue;
        }
        telnet_send(telnet, text.data() + start, cr + 1 - start);
        telnet_send(telnet, &kNul, 1);
        start = cr + 1;
    }
    telnet_send(telnet, text.data() + start, text.size() - start);
    state_->Route(nullptr, nullptr);
}

}  // namespace quivex::platform
