#pragma once

namespace quivex {

// Unwinds the run to its entry once every way out has closed what was open.
struct ProgramEnd {};

inline constexpr char kErrorFarewell[] = "Error! Exiting program!";

// The farewell line on both sides, then CloseAndExit.
[[noreturn]] void EndSession();
// Closes the caller's line and every open file, without a farewell.
[[noreturn]] void CloseAndExit();
// The way out of every run-time error.
[[noreturn]] void ErrorExit();
// A failure raised while the session is already ending closes it without another farewell.
[[noreturn]] void EndAfterFailure();

// For a fresh run.
void ResetSessionEnd();

}  // namespace quivex
