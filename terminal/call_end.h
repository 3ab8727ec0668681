#pragma once

#include <string>

namespace quivex {

// Why a call ends with a farewell.
enum class EndReason { kQuit, kTimeExpired, kInactivity, kCarrierLost };

// The call is over and the session ends with this farewell: a guard cut the caller's input off,
// the caller's time is used up, or the caller quit. After a lost carrier the farewell is what was
// typed, and it is never shown.
struct CallEnds {
    std::string farewell;
    EndReason reason = EndReason::kQuit;
};

// The carrier watch found the caller gone: the session ends without a farewell.
struct CarrierLost {};

}  // namespace quivex
