#pragma once

#include <string>
#include <vector>

#include "state/caller_style.h"
#include "state/session_clock.h"
#include "state/session_values.h"

namespace quivex {

// The session's settings and state, from the drop file or the local defaults at start-up, read
// by every layer after that; the terminal layer sees only its style and the clock.
struct SessionInfo {
    SessionValues caller;  // the drop file's values as read; none in local mode
    std::string dropFilePath;
    std::string dropFileKind;
    std::vector<std::string> dropFilesPassedOver;  // the other drop files in its folder
    CallerStyle style;
    SessionClock clock;
    bool localMode = false;
    bool secSearchAllowed = false;
    std::string boardName;  // QUIVEX_BOARD, else what the drop file says
    std::string exitMessage;
};

}  // namespace quivex
