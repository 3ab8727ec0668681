#pragma once

#include <optional>
#include <string>

#include "platform/caller_line.h"

namespace quivex {

// How a call ends, and so how the session closes: with a farewell (quit, time expired,
// inactivity, the error exit), silently (carrier lost, signal), or with a start-up stop's message.
enum class EndReason {
    kQuit,
    kTimeExpired,
    kInactivity,
    kCarrierLost,
    kSignal,
    kStalled,  // the caller stopped reading: closed silently, as a lost carrier is
    kError,
    kStopped,      // before anything is open: a message and nothing else
    kLineRefused,  // a port address without its IRQ: a farewell of blanks
};

struct CallEnd {
    EndReason reason = EndReason::kQuit;
    // The farewell's text; what was typed, for a lost carrier or a signal; the failure's reason
    // for the error exit; the message of a stop.
    std::string text;
    // A line for the sysop's screen alone after the message of a stop: the caller's bytes never
    // carry it.
    std::string sysopNote = {};
};

// The silent end of a line that has lost its caller, if it has.
inline std::optional<CallEnd> EndOfLoss(platform::LineLoss loss, std::string typed = {}) {
    switch (loss) {
        case platform::LineLoss::kNone:
            return std::nullopt;
        case platform::LineLoss::kHangUp:
            return CallEnd{EndReason::kCarrierLost, std::move(typed)};
        case platform::LineLoss::kStalled:
            return CallEnd{EndReason::kStalled, std::move(typed)};
        case platform::LineLoss::kSignal:
            break;
    }
    return CallEnd{EndReason::kSignal, std::move(typed)};
}

// A typed line holds at most this many bytes, as long as the longest record field; further
// keystrokes are refused.
inline constexpr std::size_t kLongestTypedLine = 255;

// A line typed by whoever searches, or how the call ended instead.
struct Answer {
    std::string text;
    std::optional<CallEnd> end;
};

}  // namespace quivex
