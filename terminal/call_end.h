#pragma once

#include <string>

namespace quivex {

// The call is over and the session ends with this farewell: a guard cut the caller's input off,
// the caller's time is used up, or the caller quit.
struct CallEnds {
    std::string farewell;
};

// The carrier watch found the caller gone: the session ends without a farewell.
struct CarrierLost {};

}  // namespace quivex
