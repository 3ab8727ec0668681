#pragma once

#include <optional>
#include <string_view>

#include "platform/platform.h"
#include "session/session.h"
#include "terminal/call_end.h"

namespace quivex {

// One whole run of the door for one caller, from the command tail to the exit code (always 0).
// Every run makes its session afresh, so it can be called again and again.
int RunDoor(std::string_view commandTail, platform::Platform& host);
// Start-up in its order, up to the first prompt: command tail, configuration file, drop file
// and line, users file, terminal codes; the end of the call when start-up stops it.
std::optional<CallEnd> StartUp(Session& session, std::string_view commandTail);
// The same run on a session made for it, which the caller may look into afterwards.
int RunDoor(std::string_view commandTail, Session& session);

}  // namespace quivex
