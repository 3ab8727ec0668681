#pragma once

#include <filesystem>

#include "tools/import/board_user.h"

namespace quivex::import {

// The users of a Synchronet user base: data/user/user.tab, or user.dat before 3.20 (told by the
// name's extension). Deleted users are left out; inactive ones are out.
UserBase ReadSynchronetUsers(const std::filesystem::path& source);

}  // namespace quivex::import
