#pragma once

#include <filesystem>
#include <optional>

#include "tools/import/board_user.h"
#include "tools/import/user_base_kind.h"

namespace quivex::tools {

// The board's user base `source`, read as the kind given or, with none, as the kind DetectKind
// tells. UserBaseError when the source is a users file of 256-byte records (the door's own,
// whatever its name: written from itself it would be lost), or when the reader refuses it.
import::UserBase ReadBoardUsers(std::optional<import::UserBaseKind> kind,
                                const std::filesystem::path& source);

}  // namespace quivex::tools
