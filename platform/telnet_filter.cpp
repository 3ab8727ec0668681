#include "platform/telnet_filter.h"

#include <libtelnet.h>

#include <new>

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

}  // namespace

struct TelnetFilter::State {
    std::unique_ptr<telnet_t, FreeTelnet> telnet;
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
    telnet_recv(state_->telnet.get(), fromCaller.data(), fromCaller.size());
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
