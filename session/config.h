#pragma once

#include "platform/file_services.h"
#include "screen/term_codes.h"
#include "state/session_info.h"

namespace quivex {

inline constexpr char kConfigFileName[] = "QUIVEX.CFG";

// Reads QUIVEX.CFG into the session's settings and the caller's four colours.
void ReadConfig(platform::FileServices& files, SessionInfo& session, CallerColours& colours);

}  // namespace quivex
