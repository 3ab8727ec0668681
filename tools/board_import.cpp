/*
 * Reads a board's user base after turning away the door's own users file, told by its first
 * records and its size; DetectKind is consulted only when no kind is given.
 */
#include "tools/board_import.h"

#include <string>
#include <system_error>

#include "records/user_record.h"
#include "tools/import/source_file.h"
#include "tools/users_file_shape.h"

namespace quivex::tools {

namespace fs = std::filesystem;

import::UserBase ReadBoardUsers(std::optional<import::UserBaseKind> kind, const fs::path& source){
    const std::string head = import::ReadHead(source, kRecordsLookedAt* kRecordSize);
std::error_code error;
// If the size cannot be read, the check is skipped and the source goes on to the reader.
const std::uintmax_t size = fs::file_size(source, error);
if (!error && IsUsersFile(head, size)) {
    throw import::UserBaseError(
        source, "is a users file of 256-byte records, the door's own, not a board's user base");
}
return import::ReadUserBase(kind ? *kind : import::DetectKind(source), source);
}  // namespace quivex::tools

}  // namespace quivex::tools
