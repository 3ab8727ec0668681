#pragma once

#include "session/session.h"

namespace quivex {

// Unwinds the run to its entry once every way out has closed what was open.
struct ProgramEnd {};

inline constexpr char kErrorFarewell[] = "Error! Exiting program!";

// The farewell line of session.info.exitMessage on both sides, then CloseAndExit.
[[noreturn]] void EndSession(Session& session);
// Closes the caller's line and every open file, without a farewell.
[[noreturn]] void CloseAndExit(Session& session);
// The way out of every run-time error.
[[noreturn]] void ErrorExit(Session& session);
// A failure raised while the session is already ending closes it without another farewell.
[[noreturn]] void EndAfterFailure(Session& session);

}  // namespace quivex
