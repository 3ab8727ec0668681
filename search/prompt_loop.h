#pragma once

#include "log/session_log.h"
#include "platform/clock.h"
#include "platform/workers.h"
#include "search/users_file.h"
#include "state/session_info.h"
#include "terminal/call_end.h"
#include "terminal/caller_terminal.h"

namespace quivex {

// What the search works with, all of it the session's.
struct SearchDesk {
    const SessionInfo& session;
    CallerTerminal& terminal;
    UsersFile& users;
    SessionLog& log;
    platform::Clock& clock;  // to time each search for the log
    platform::Workers& workers;
};

// Asks for one query after another until the call ends; how it ended.
CallEnd PromptLoop(const SearchDesk& desk);

}  // namespace quivex
