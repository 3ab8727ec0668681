#pragma once

#include <filesystem>
#include <vector>

#include "tools/import/board_user.h"

namespace quivex::import {

// The users of Maximus NG's data/users/user.db, opened read-only. Deleted users are left out.
std::vector<BoardUser> ReadMaximusUsers(const std::filesystem::path& source);

}  // namespace quivex::import
