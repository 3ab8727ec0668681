#pragma once

#include "platform/file_services.h"
#include "state/session_info.h"
#include "terminal/term_codes.h"

namespace quivex {

inline constexpr char kConfigFileName[] = "QUIVEX.CFG";

// Reads QUIVEX.CFG into the session's settings and the four colour entries of the terminal codes.
void ReadConfig(platform::FileServices& files, SessionInfo& session, TermCodes& codes);

}  // namespace quivex
