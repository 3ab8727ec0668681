#include "search/search_query.h"

#include <algorithm>

#include "matching/sound_key.h"
#include "text/upper_case.h"

namespace quivex {
namespace {

constexpr std::size_t kShortestInput = 3;

void TakeSecuritySuffix(SearchQuery& query) {
    if (query.text.empty()) {
        return;
    }
    if (query.text.back() == '+') {
        query.text.pop_back();
        query.orGreater = true;
    } else if (query.text.back() == '-') {
        query.text.pop_back();
        query.lessThan = true;
    }
}

}  // namespace

std::string_view KeyIn(std::string_view upperText, std::span<char> buffer) {
    const std::span<char> keyBuffer = buffer.first(upperText.size());
    std::fill(keyBuffer.begin(), keyBuffer.end(), ' ');
    std::int16_t count = 0;
    SoundKey(upperText, keyBuffer, count);
    return {keyBuffer.data(), count > 0 ? static_cast<std::size_t>(count) : 0};
}

std::string KeyOf(std::string_view text) {
    std::string buffer(text.size(), ' ');
    return std::string(KeyIn(UpperCased(text), buffer));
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
    if (input.size() < kShortestInput) {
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
