#pragma once

#include <string_view>

#include "platform/platform.h"

namespace quivex {

// One whole run of the door for one caller, from the command tail to the exit code (always 0).
// Every run starts from fresh shared state, so it can be called again and again.
int RunDoor(std::string_view commandTail, platform::Platform& host);

}  // namespace quivex
