#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "log/session_log.h"
#include "records/user_record.h"
#include "search/search_query.h"
#include "search/users_file.h"
#include "terminal/call_end.h"
#include "terminal/caller_terminal.h"

namespace quivex {

inline constexpr char kColumnHeader[] =
    "   Name                Alias                From                 Last   Sec";

// What one scan did.
struct ScanCounts {
    std::int32_t recordsRead = 0;
    std::int32_t usersListed = 0;
    std::optional<CallEnd> end;  // the call ended at a page pause
};

// Lists every record that matches, from the last record to the first, pausing every 21 lines;
// the answers to the pauses go to the log.
ScanCounts ScanAndList(CallerTerminal& terminal, UsersFile& users, SessionLog& log,
                       const SearchQuery& query);

// Whether the record is to be listed; stop is set when an equal sound key ends the scan.
bool RecordMatches(const SearchQuery& query, const UserRecord& record, bool& stop);
// The record's listing line: name, alias, city and last call in their columns, then its status.
std::string ResultLine(const UserRecord& record);

}  // namespace quivex
