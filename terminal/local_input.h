#pragma once

#include <string>
#include <string_view>

namespace quivex {

// A line from the local keyboard: the prompt and "? ", the keys echoed, backspace, Enter; the
// line is taken as one text field, and a comma outside double quotes asks again.
std::string ReadLocalLine(std::string_view prompt);

void ResetLocalInput();

}  // namespace quivex
