#pragma once

namespace quivex {

inline constexpr char kConfigFileName[] = "QUIVEX.CFG";

// Reads QUIVEX.CFG into the session's settings and the four colour entries of the terminal codes.
void ReadConfig();

}  // namespace quivex
