#pragma once

#include <stdexcept>

namespace quivex {

// A failed operation: it is abandoned and the session ends through the error exit.
struct RunTimeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace quivex
