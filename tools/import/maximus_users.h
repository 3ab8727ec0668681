#pragma once

#include <filesystem>

#include "tools/import/board_user.h"

namespace quivex::import {

// The users of Maximus NG's data/users/user.db, opened read-only. Deleted users are left out.
UserBase ReadMaximusUsers(const std::filesystem::path& source);

}  // namespace quivex::import
