#pragma once

#include "log/session_log.h"
#include "platform/platform.h"
#include "search/users_file.h"
#include "session/config.h"
#include "state/session_info.h"
#include "terminal/caller_terminal.h"

namespace quivex {

// Everything one run of the door holds, made afresh for each run: the session's settings, the
// caller's terminal with the line, the configuration, the users file and the log.
struct Session {
    explicit Session(platform::Platform& machine)
        : host(machine), terminal(info.style, info.clock, info.boardName, machine) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    platform::Platform& host;
    Config config;
    SessionInfo info;
    CallerTerminal terminal;
    UsersFile users;
    SessionLog log;
};

}  // namespace quivex
