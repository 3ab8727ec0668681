// ParseQuery over any input line, with the right to security searches taken from the first byte.
// The sound key is the folded text's: accented letters count as their base letters.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_checks.h"
#include "search/search_query.h"
#include "search/users_file.h"
#include "tests/support/reference_search.h"
#include "text/upper_case.h"

namespace {

using quivex::ParsedInput;
using quivex::QueryAction;
using quivex::SearchQuery;

// The order of these tests settles inputs that fit more than one: "q" or "h" in either case is a
// command before its length counts against it, and a "#" line is judged on the caller's right
// before any sound key is made.
QueryAction ExpectedAction(std::string_view input, bool secSearchAllowed) {
    const std::string upper = quivex::UpperCased(input);
    if (upper == "Q") {
        return QueryAction::kQuit;
    }
    if (upper == "H") {
        return QueryAction::kHelp;
    }
    // "#5" passes with two characters, while "#+" and "ab" are too short.
    const bool oneDigitLevel =
        input.size() == 2 && input[0] == '#' && input[1] >= '0' && input[1] <= '9';
    if (input.size() < 3 && !oneDigitLevel) {
        return QueryAction::kTooShort;
    }
    if (input.front() == '#') {
        return secSearchAllowed ? QueryAction::kSearch : QueryAction::kSecurityRefused;
    }
    // At least three characters are left here, so front() has one to read and a flag leaves two or
    // more behind it.
    const std::string_view text =
        input.front() == '$' || input.front() == '@' ? input.substr(1) : input;
    return quivex::reference::ReferenceSoundKey(quivex::reference::ReferenceFold(text)).empty()
               ? QueryAction::kNoKey
               : QueryAction::kSearch;
}

// A "#" query: the text after the flag, less one trailing "+" or "-", which sets its flag.
void CheckSecurityQuery(std::string_view input, const SearchQuery& query) {
    Require(!(query.orGreater && query.lessThan));
    Require(query.key.empty());
    Require(query.fieldPos == quivex::kNamePos);
    // Puts the stripped sign back to show that nothing else was lost: "#50+" gives text "50" with
    // orGreater, which rebuilds to "50+". Just one sign may go, so "#5+-" must keep "5+" as its
    // text.
    std::string typed = query.text;
    if (query.orGreater) {
        typed += '+';
    } else if (query.lessThan) {
        typed += '-';
    }
    Require(typed == input.substr(1));
    const char last = input.back();
    Require(query.orGreater == (last == '+'));
    Require(query.lessThan == (last == '-'));
}

int ExpectedFieldPos(char flag) {
    switch (flag) {
        case '$':
            return quivex::kAliasPos;
        case '@':
            return quivex::kCityPos;
        default:
            return quivex::kNamePos;
    }
}

void CheckTextQuery(std::string_view input, const SearchQuery& query) {
    Require(!query.orGreater && !query.lessThan);
    const int fieldPos = ExpectedFieldPos(input.front());
    Require(query.fieldPos == fieldPos);
    // A flag is cut from the text, so "$Bob" leaves "Bob", but an unflagged name stays whole.
    Require(query.text == (fieldPos == quivex::kNamePos ? input : input.substr(1)));
    Require(!query.key.empty());
    Require(query.key.find_first_not_of("123456") == std::string::npos);
    Require(query.key ==
            quivex::reference::ReferenceSoundKey(quivex::reference::ReferenceFold(query.text)));
    // KeyOf has to agree with the reference key too, not just with the parser.
    Require(query.key == quivex::KeyOf(query.text));
}

void CheckParsed(std::string_view input, bool secSearchAllowed, const ParsedInput& parsed) {
    Require(parsed.action == ExpectedAction(input, secSearchAllowed));
    const SearchQuery& query = parsed.query;
    Require(!(query.orGreater && query.lessThan));
    // A refused "#50" must leave secSearch false even though it starts with "#". The query's text
    // and field are not checked here.
    if (parsed.action != QueryAction::kSearch) {
        Require(!query.secSearch);
        Require(query.key.empty());
        return;
    }
    Require(query.secSearch == (input.front() == '#'));
    if (query.secSearch) {
        CheckSecurityQuery(input, query);
    } else {
        CheckTextQuery(input, query);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An empty input has no byte to take the right from; a single byte still tests the empty line,
    // expected to be too short.
    if (size == 0) {
        return 0;
    }
    // The lowest bit decides, so a seed starting with '1' (0x31) grants the right and one starting
    // with '0' (0x30) withholds it.
    const bool secSearchAllowed = (data[0] & 1) != 0;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    CheckParsed(input, secSearchAllowed, quivex::ParseQuery(input, secSearchAllowed));
    return 0;
}
