#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/workers.h"
#include "records/user_record.h"
#include "search/pager.h"
#include "search/search_query.h"
#include "search/users_file.h"
#include "terminal/call_end.h"
#include "terminal/caller_terminal.h"

namespace quivex {

// What one search did, for the log.
struct ScanCounts {
    std::int32_t recordsRead = 0;
    std::int32_t usersListed = 0;
    std::vector<std::pair<std::string, std::int32_t>> pauseAnswers{};  // each, times running
    double secondsAtPauses = 0;    // waiting for the answers, no part of the search's own time
    bool stoppedAtPause = false;   // the caller answered N
    std::optional<CallEnd> end{};  // the call ended at a page pause
};

// Tests every record, from the last to the first, and lists the matches 21 lines to a page: a
// text search by score, the best first, a level search as it finds them. Only the caller's N
// at a pause ends it early; a search that lists nobody says so. The clock times the pauses; the
// workers walk a text search's file in pieces side by side.
ScanCounts ScanAndList(CallerTerminal& terminal, UsersFile& users, platform::Clock& clock,
                       platform::Workers& workers, const SearchQuery& query);

// Has the workers that a text search of this file needs made ready, so that the first search
// need not wait for them; once they are, nothing more.
void PrepareSearches(const UsersFile& users, platform::Workers& workers);

// The record's listing line: name, alias, city and last call in their columns, then its status.
std::string ResultLine(const UserRecord& record);

}  // namespace quivex
