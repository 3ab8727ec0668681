#pragma once

#include <filesystem>

#include "tools/import/board_user.h"

namespace quivex::import {

// The users of WWIV's user.lst (record 0 unused). Deleted users are left out; inactive ones are
// out; the city is "City, ST".
UserBase ReadWwivUsers(const std::filesystem::path& source);

}  // namespace quivex::import
