#pragma once

#include <filesystem>

#include "tools/import/board_user.h"

namespace quivex::import {

// The users of Mystic 1.10's users.dat. Deleted users are left out; locked-out ones are out.
UserBase ReadMysticUsers(const std::filesystem::path& source);

}  // namespace quivex::import
