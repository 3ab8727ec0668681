#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "tools/import/board_user.h"

namespace quivex::import {

enum class UserBaseKind { kSynchronet, kWwiv, kEnigma, kMystic, kMaximus };

// The kind a command-line word names ("synchronet", "wwiv", ...), or none.
std::optional<UserBaseKind> KindNamed(std::string_view word);
// The kind of user base the file is, told by its name and content; UserBaseError when neither
// tells.
UserBaseKind DetectKind(const std::filesystem::path& source);
// The base's users and its count of deleted ones; UserBaseError on a source
// that cannot be read or is not of that kind.
UserBase ReadUserBase(UserBaseKind kind, const std::filesystem::path& source);

}  // namespace quivex::import
