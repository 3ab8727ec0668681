#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "search/users_file.h"

namespace quivex {

struct SearchQuery {
    std::int16_t fieldPos = kNamePos;
    bool secSearch = false;
    bool orGreater = false;
    bool lessThan = false;
    std::string text;
    std::string key;
};

// What one input at the prompt asks for.
enum class QueryAction { kQuit, kHelp, kTooShort, kSecurityRefused, kNoKey, kSearch };

struct ParsedInput {
    QueryAction action = QueryAction::kSearch;
    SearchQuery query;
};

// Reads an input as typed (its carriage return already removed).
ParsedInput ParseQuery(std::string_view input, bool secSearchAllowed);

// The sound key of a text as the search compares it, folded; empty when the text has none.
std::string KeyOf(std::string_view text);

}  // namespace quivex
