#pragma once

#include "platform/file_services.h"
#include "state/session_info.h"

namespace quivex {

inline constexpr char kDropFileName[] = "TRIBBS.SYS";

// The caller's values from the drop file in the session's drop-file folder.
void ReadDropFile(platform::FileServices& files, SessionInfo& session);

}  // namespace quivex
