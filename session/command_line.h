#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quivex {

// What the door prints, and then exits 0 on, when its whole command line is --help or -h, or
// --version or -V: a board never passes these. None for every other command line, which starts
// a session.
std::optional<std::string> CommandLineAnswer(const std::vector<std::string_view>& args);

}  // namespace quivex
