#pragma once

#include <functional>
#include <string_view>

#include "platform/platform.h"
#include "session/session.h"

namespace quivex {

// One whole run of the door for one caller, from the command tail to the exit code (always 0).
// Every run makes its session afresh, so it can be called again and again.
int RunDoor(std::string_view commandTail, platform::Platform& host);
// Start-up in its order, up to the first prompt: command tail, configuration file, drop file
// and line, users file, terminal codes.
void StartUp(Session& session, std::string_view commandTail);
// The same run on a session made for it, which the caller may look into afterwards.
int RunDoor(std::string_view commandTail, Session& session);
// Runs `step` on the session, then the way out that ends it: the farewell of a call that ends,
// the silent close of a lost carrier or the board's signal, the error exit of a failure.
void RunToTheEnd(Session& session, std::function<void()> step);

}  // namespace quivex
