#pragma once

#include <cstdint>
#include <string>

#include "search/search_query.h"
#include "search/users_file.h"

namespace quivex {

inline constexpr char kColumnHeader[] =
    "   Name                Alias                From                 Last   Sec";

// Result lines shown since the last page pause.
inline std::int16_t pageLineCounter = 0;

// Lists every record that matches, from the last record to the first, pausing every 21 lines.
void ScanAndList(const SearchQuery& query);

// Whether the record is to be listed; stop is set when an equal sound key ends the scan.
bool RecordMatches(const SearchQuery& query, const UserRecord& record, bool& stop);
// The record's listing line: name, alias, city and last call in their columns, then its status.
std::string ResultLine(const UserRecord& record);

}  // namespace quivex
