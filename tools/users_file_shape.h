#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quivex::tools {

// How many records from the start tell a users file.
inline constexpr std::size_t kRecordsLookedAt = 64;

// Whether a file of `size` bytes that starts with `head` (up to kRecordsLookedAt records) is a
// users file of 256-byte records, as this tool and the boards' own tools write them: whole
// records; in each one looked at, every text ended by a NUL within its field and free of control
// bytes, the out and deleted words 0 or 1, the bytes that no field holds 0; and a name in one of
// them at least; never an SQLite database. A board's user base of records that are a multiple of
// 256 bytes long (WWIV's, Mystic's) has binary fields where these hold nothing.
bool IsUsersFile(std::string_view head, std::uint64_t size);

}  // namespace quivex::tools
