#pragma once

#include <filesystem>

#include "tools/import/board_user.h"

namespace quivex::import {

// The users of ENiGMA's user.sqlite3, opened read-only. The level is 100 for the root user and
// sysops, 30 for members of "users", 10 otherwise; disabled, inactive and locked users are out.
UserBase ReadEnigmaUsers(const std::filesystem::path& source);

}  // namespace quivex::import
