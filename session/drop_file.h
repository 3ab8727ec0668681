#pragma once

namespace quivex {

inline constexpr char kDropFileName[] = "TRIBBS.SYS";

// Fills the caller's part of the session from the drop file (or the local defaults), starts the
// session clock and opens the caller's line.
void LoadSession();
void ReadDropFile();

}  // namespace quivex
