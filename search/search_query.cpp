/*
 * Turns one typed line into an action and, for a search, the field and text to look for.
 * One-letter commands are settled first, then the length, then the leading flag. A level search
 * returns without a key, while a name, alias or city search whose text yields none becomes kNoKey.
 */
#include "search/search_query.h"

#include "matching/sound_key.h"
#include "text/matching_fold.h"
#include "text/upper_case.h"

namespace quivex {
namespace {

constexpr std::size_t kShortestInput = 3;

// "#" and one digit: a level search, though shorter than other input may be.
bool IsOneDigitLevel(std::string_view input) {
    return input.size() == 2 && input[0] == '#' && input[1] >= '0' && input[1] <= '9';
}

void TakeSecuritySuffix(SearchQuery& query) {
    if (query.text.empty()) {
        return;
    }
    // Just one sign is taken: "50+-" becomes "50+" with lessThan set and orGreater still false.
    if (query.text.back() == '+') {
        query.text.pop_back();
        query.orGreater = true;
    } else if (query.text.back() == '-') {
        query.text.pop_back();
        query.lessThan = true;
    }
}

}  // namespace

std::string KeyOf(std::string_view text) {
    std::string key;
    std::int16_t count = 0;
    const std::string folded = MatchingFold(text);
    // SoundKey writes into room made beforehand, one place per folded character; count then trims
    // the padding, and zero or less leaves the key empty.
    key.resize(folded.size(), ' ');
    SoundKey(folded, key, count);
    key.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    return key;
}

ParsedInput ParseQuery(std::string_view input, bool secSearchAllowed) {
    ParsedInput parsed;
    const std::string upper = UpperCased(input);
    if (upper == "Q") {
        parsed.action = QueryAction::kQuit;
        return parsed;
    }
    if (upper == "H") {
        parsed.action = QueryAction::kHelp;
        return parsed;
    }
    // Empty input stops here too, so front() below has a character to read.
    if (input.size() < kShortestInput && !IsOneDigitLevel(input)) {
        parsed.action = QueryAction::kTooShort;
        return parsed;
    }
    SearchQuery& query = parsed.query;
    switch (input.front()) {
        case '$':
            query.fieldPos = kAliasPos;
            query.text = input.substr(1);
            break;
        case '@':
            query.fieldPos = kCityPos;
            query.text = input.substr(1);
            break;
        case '#':
            if (!secSearchAllowed) {
                parsed.action = QueryAction::kSecurityRefused;
                return parsed;
            }
            query.secSearch = true;
            query.text = input.substr(1);
            TakeSecuritySuffix(query);
            // The action is still the default kSearch.
            return parsed;
        default:
            query.text = input;
    }
    query.key = KeyOf(query.text);
    if (query.key.empty()) {
        parsed.action = QueryAction::kNoKey;
    }
    return parsed;
}

}  // namespace quivex
