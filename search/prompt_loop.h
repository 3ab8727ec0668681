#pragma once

#include "search/users_file.h"
#include "state/session_info.h"
#include "terminal/caller_terminal.h"

namespace quivex {

// Asks for one query after another until the call ends (CallEnds or CarrierLost); never
// returns.
[[noreturn]] void PromptLoop(const SessionInfo& session, CallerTerminal& terminal,
                             UsersFile& users);

}  // namespace quivex
