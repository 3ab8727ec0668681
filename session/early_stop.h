#pragma once

#include <string_view>

namespace quivex {

// Ends the run before anything is open: shows the message with a line end, nothing else.
[[noreturn]] void StopAtOnce(std::string_view message);

}  // namespace quivex
