// How often a search finds the user the caller means. On a board of invented users (first names
// and surnames from lists, some with code page 437's accented letters, handles, towns shared by
// many, levels) it types, for users drawn at random, what a caller would type for each of them:
// the exact name, alias, city and level, a first name or a surname with one slip, a full name
// with one slip, a name without its accents. Each query goes through the door's own decision and
// order (RecordFilter and ListingOrder over the records from the last to the first, as the scan
// reads them), and the report tells how often the user was listed, how often first, and how long
// the listings were.
// Usage: bench_finding [--users=2400] [--seed=N]
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "search/listing_order.h"
#include "search/record_filter.h"
#include "search/search_query.h"
#include "tests/support/board_files.h"
#include "tests/support/misspelling.h"

namespace {

using quivex::testing::TestUser;

// The longest listing that Row::Count takes as one page. The legend printed by Run has the 21
// written into its text, so the two must change together.
constexpr std::size_t kPageLines = 21;

// CP437: ü 81, é 82, ä 84, å 86, ç 87, ë 89, ï 8B, ö 94, ñ A4, á A0, í A1, ó A2, ú A3, Å 8F,
// Ö 99, Ü 9A, ß E1.
constexpr std::array<std::string_view, 60> kFirstNames = {"Aaron",
                                                          "Bettina",
                                                          "Carlos",
                                                          "Dagmar",
                                                          "Edwin",
                                                          "Fiona",
                                                          "Gordon",
                                                          "Helga",
                                                          "Ivan",
                                                          "Janet",
                                                          "Kevin",
                                                          "Linda",
                                                          "Martin",
                                                          "Nadia",
                                                          "Oscar",
                                                          "Paula",
                                                          "Quentin",
                                                          "Rita",
                                                          "Samuel",
                                                          "Tessa",
                                                          "Ulrich",
                                                          "Vera",
                                                          "Walter",
                                                          "Yvonne",
                                                          "Zoltan",
                                                          "Bernard",
                                                          "Celia",
                                                          "Dennis",
                                                          "Elena",
                                                          "Frank",
                                                          "Gloria",
                                                          "Harold",
                                                          "Irene",
                                                          "Jerome",
                                                          "Karen",
                                                          "Leonard",
                                                          "Monica",
                                                          "Norman",
                                                          "Olga",
                                                          "Peter",
                                                          "Ramon",
                                                          "Sandra",
                                                          "Thomas",
                                                          "Ursula",
                                                          "Victor",
                                                          "Wanda",
                                                          "Xavier",
                                                          "Yolanda",
                                                          "Jos\x82",
                                                          "Fran\x87ois",
                                                          "J\x81rgen",
                                                          "Ren\x82",
                                                          "Zo\x89",
                                                          "H\x82l\x8Fne",
                                                          "\x8F"
                                                          "sa",
                                                          "Bj\x94rn",
                                                          "In\x82s",
                                                          "Ma\xA4"
                                                          "ana",
                                                          "Ra\xA3l",
                                                          "No\x89l"};
// A hex escape takes in every hex digit after it, so a literal is split where the next letter is
// one of a to f. In "Sch\x84" "fer" the f would otherwise join the escape and make a number too
// large for a char. No entry may hold a blank, since Run splits a full name at its blank.
constexpr std::array<std::string_view, 60> kSurnames = {"Anderson",
                                                        "Bailey",
                                                        "Campbell",
                                                        "Donovan",
                                                        "Ellison",
                                                        "Fletcher",
                                                        "Gallagher",
                                                        "Harrington",
                                                        "Ingram",
                                                        "Jennings",
                                                        "Kowalski",
                                                        "Lindqvist",
                                                        "Morrison",
                                                        "Nakamura",
                                                        "Ostrowski",
                                                        "Pemberton",
                                                        "Quigley",
                                                        "Rasmussen",
                                                        "Sullivan",
                                                        "Thornton",
                                                        "Underwood",
                                                        "Valentine",
                                                        "Whitaker",
                                                        "Yamamoto",
                                                        "Zimmerman",
                                                        "Blackwell",
                                                        "Castillo",
                                                        "Drummond",
                                                        "Fitzgerald",
                                                        "Goodwin",
                                                        "Hoffmann",
                                                        "Jefferson",
                                                        "Kingsley",
                                                        "Lancaster",
                                                        "McAllister",
                                                        "Nightingale",
                                                        "Patterson",
                                                        "Richardson",
                                                        "Schneider",
                                                        "Templeton",
                                                        "Vasquez",
                                                        "Wainwright",
                                                        "Montgomery",
                                                        "Phillips",
                                                        "Smith",
                                                        "Johnson",
                                                        "Williams",
                                                        "Brown",
                                                        "M\x81ller",
                                                        "N\xA4\xA4"
                                                        "ez",
                                                        "G\xA2mez",
                                                        "Ib\xA0\xA4"
                                                        "ez",
                                                        "\x8F"
                                                        "str\x94m",
                                                        "Sch\x84"
                                                        "fer",
                                                        "Lef\x8A"
                                                        "vre",
                                                        "Stra\xE1"
                                                        "er",
                                                        "Fran\x87"
                                                        "ais",
                                                        "Gonz\xA0lez",
                                                        "D\x81rr",
                                                        "Br\x81"
                                                        "ckner"};
// Most surnames are made of two parts, as many English ones are, so that a few thousand users
// share each surname with a few others at most.
constexpr std::array<std::string_view, 30> kSurnameStarts = {
    "Ash",    "Black", "Brad", "Cald",  "Cart",  "Dun",   "Elm",   "Fair",  "Glad", "Green",
    "Hal",    "Hart",  "Hol",  "Kings", "Lang",  "Marsh", "Mill",  "North", "Oak",  "Pem",
    "Ravens", "Red",   "Shel", "Stan",  "Stock", "Thorn", "Under", "Wake",  "West", "Whit"};
// With the 30 starts these make 600 surnames. About two users in three get one, so a board of 2400
// spreads some 1600 users over them, two or three to a surname.
constexpr std::array<std::string_view, 20> kSurnameEnds = {
    "bury", "by",   "combe", "croft", "dale", "field", "ford", "gate", "ham",   "hurst",
    "ley",  "more", "stead", "stone", "ton",  "well",  "wick", "wood", "worth", "ridge"};
// One start and one end make a handle, 576 pairs in all. Most aliases get no number, so on a board
// of 2400 several users often have the same one, and Run accepts any of its holders.
constexpr std::array<std::string_view, 24> kHandleStarts = {
    "Night", "Iron",  "Blue",   "Silent", "Neon",  "Dark",  "Rusty", "Cyber",
    "Ghost", "Storm", "Pixel",  "Turbo",  "Mad",   "Lone",  "Red",   "Quantum",
    "Frost", "Byte",  "Shadow", "Wild",   "Crypt", "Solar", "Grim",  "Astro"};
constexpr std::array<std::string_view, 24> kHandleEnds = {
    "Wolf", "Rider",   "Hawk",   "Byte",  "Viper", "Knight", "Raven", "Blade",
    "Fox",  "Phantom", "Wizard", "Lynx",  "Spark", "Hacker", "Drake", "Runner",
    "Mage", "Comet",   "Jester", "Ghost", "Otter", "Falcon", "Moth",  "Crow"};
// On a board of 2400 each of these 60 entries gets about 40 users, so an exact city tends to list
// more than one page.
constexpr std::array<std::string_view, 60> kCities = {
    "Dallas, TX",     "Austin, TX",      "El Paso, TX",      "Houston, TX",     "Tulsa, OK",
    "Wichita, KS",    "Boston, MA",      "Providence, RI",   "Portland, OR",    "Salem, OR",
    "Denver, CO",     "Boulder, CO",     "Phoenix, AZ",      "Tucson, AZ",      "Reno, NV",
    "Milwaukee, WI",  "San Antonio, TX", "Fort Worth, TX",   "Plano, TX",       "Omaha, NE",
    "Des Moines, IA", "St. Louis, MO",   "Kansas City, MO",  "Little Rock, AR", "Memphis, TN",
    "Nashville, TN",  "Atlanta, GA",     "Savannah, GA",     "Charlotte, NC",   "Raleigh, NC",
    "Richmond, VA",   "Baltimore, MD",   "Philadelphia, PA", "Pittsburgh, PA",  "Buffalo, NY",
    "Albany, NY",     "Hartford, CT",    "Burlington, VT",   "Portland, ME",    "Cleveland, OH",
    "Columbus, OH",   "Detroit, MI",     "Lansing, MI",      "Chicago, IL",     "Peoria, IL",
    "Madison, WI",    "Duluth, MN",      "Fargo, ND",        "Sioux Falls, SD", "Billings, MT",
    "Boise, ID",      "Spokane, WA",     "Seattle, WA",      "Eugene, OR",      "Fresno, CA",
    "San Diego, CA",  "M\x81nchen",      "Z\x81rich",        "G\x94teborg",     "C\xA2rdoba"};

// Looks for a byte of 0x80 or more, which in the lists above occurs only as an accented letter or
// ß.
bool HasAccent(std::string_view text) {
    // The char is widened to int before the mask, so the high bit is found whether plain char is
    // signed or not.
    return std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
}

// The text with each accented letter as the plain letter a caller types for it.
std::string WithoutAccents(std::string_view text) {
    // Built up anew instead of changed in place, because ß becomes two letters: "Stra\xE1er" gives
    // "Strasser", one byte longer, while "M\x81ller" gives "Muller".
    std::string plain;
    for (const char c : text) {
        // Where plain char is signed, a byte such as 0x81 is negative and would match none of the
        // cases below without this cast.
        switch (static_cast<unsigned char>(c)) {
            case 0x81:
            case 0x96:
            case 0x97:
            case 0xA3:
                plain += 'u';
                break;
            case 0x9A:
                plain += 'U';
                break;
            case 0x82:
            case 0x88:
            case 0x89:
            case 0x8A:
                plain += 'e';
                break;
            case 0x90:
                plain += 'E';
                break;
            case 0x83:
            case 0x84:
            case 0x85:
            case 0x86:
            case 0xA0:
                plain += 'a';
                break;
            case 0x8E:
            case 0x8F:
                plain += 'A';
                break;
            case 0x8B:
            case 0x8C:
            case 0x8D:
            case 0xA1:
                plain += 'i';
                break;
            case 0x93:
            case 0x94:
            case 0x95:
            case 0xA2:
                plain += 'o';
                break;
            case 0x99:
                plain += 'O';
                break;
            case 0x87:
                plain += 'c';
                break;
            case 0x80:
                plain += 'C';
                break;
            case 0xA4:
                plain += 'n';
                break;
            case 0xA5:
                plain += 'N';
                break;
            case 0xE1:
                plain += "ss";
                break;
            // Plain letters go through here, and so does a byte that has no case above.
            default:
                plain += c;
        }
    }
    return plain;
}

// Keeps the invented users twice, as fields and as record bytes, at the same index in both
// vectors. A record number is that index plus one, which Listing, Holding and Run all rely on. The
// random engine that fills the board also serves the queries typed later, so one seed drives the
// whole run.
class Board {
public:
    // The engine is seeded before the body runs, as NewUser draws from it at once.
    Board(std::size_t count, std::uint32_t seed) : random_(seed) {
        for (std::size_t i = 0; i < count; ++i) {
            users_.push_back(NewUser());
            const std::string bytes = quivex::testing::RecordBytes(users_.back());
            quivex::UserRecord record;
            // The copy checks no bounds, so RecordBytes must not return more bytes than
            // record.bytes holds.
            std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
            records_.push_back(record);
        }
    }

    // The vector does not change after the constructor, so references to its users stay valid as
    // long as the board does.
    const std::vector<TestUser>& Users() const { return users_; }
    // Hands out the engine itself and not a copy. Draws made by Misspelled therefore advance the
    // same sequence as Below; with a copy, the same slips would come again.
    std::mt19937& Random() { return random_; }
    // Gives 0 to bound - 1. The bound must not be 0, as it is the divisor.
    std::size_t Below(std::size_t bound) { return random_() % bound; }

    // The record numbers a query lists, in the listing's order.
    std::vector<std::int32_t> Listing(std::string_view input) const {
        // Text that the parser does not take as a search gives an empty listing, which Row::Count
        // then books as a try that missed, with zero lines.
        const quivex::ParsedInput parsed = quivex::ParseQuery(input, true);
        if (parsed.action != quivex::QueryAction::kSearch) {
            return {};
        }
        quivex::RecordFilter filter(parsed.query);
        std::vector<std::int32_t> listing;
        const auto count = static_cast<std::int32_t>(records_.size());
        // Without scores the order of reading is the order of the listing, so each record that
        // passes can be added at once: of records 1 to 3, all passing, the listing is 3, 2, 1.
        if (!filter.OrdersByScore()) {
            // Record numbers start at 1 and the vector at 0, hence the n - 1 below.
            for (std::int32_t n = count; n >= 1; --n) {
                if (filter.Test(records_[static_cast<std::size_t>(n - 1)]).passes) {
                    listing.push_back(n);
                }
            }
            return listing;
        }
        // With scores, the place of a record depends on the others, so the numbers are collected
        // here first and read back only after the last record has been tested.
        quivex::ListingOrder order(count);
        for (std::int32_t n = count; n >= 1; --n) {
            const quivex::Verdict verdict = filter.Test(records_[static_cast<std::size_t>(n - 1)]);
            if (verdict.passes) {
                order.Add(n, verdict.score);
            }
        }
        // The callback returns true for every number because the whole listing is wanted, not just
        // its first page.
        order.ForEach([&](std::int32_t n) {
            listing.push_back(n);
            return true;
        });
        return listing;
    }

private:
    // The length comes from the array's type, so a list can grow without a count to change here.
    // The view returned points to constant text with static lifetime and stays valid.
    template <std::size_t N>
    std::string_view Pick(const std::array<std::string_view, N>& items) {
        return items[Below(N)];
    }

    // Draws one user field by field. Adding, removing or moving a draw shifts all the later ones,
    // so the same seed then gives another board and its figures can't be compared with earlier
    // ones.
    TestUser NewUser() {
        TestUser user;
        // One user in three gets a whole surname from kSurnames, the others one put together from
        // two parts.
        const std::string surname =
            Below(3) == 0 ? std::string(Pick(kSurnames))
                          : std::string(Pick(kSurnameStarts)) + std::string(Pick(kSurnameEnds));
        // This is the only blank in the name, since neither list has an entry with one. Run
        // depends on it to tell the first name from the surname.
        user.name = std::string(Pick(kFirstNames)) + ' ' + surname;
        user.alias = std::string(Pick(kHandleStarts)) + std::string(Pick(kHandleEnds));
        // One alias in three ends in a number from 0 to 99, such as "IronWolf42".
        if (Below(3) == 0) {
            user.alias += std::to_string(Below(100));
        }
        user.city = Pick(kCities);
        // One user in four gets a level from 0 to 9, the rest 10 to 255, as 10 + 245 is the
        // highest sum. On a board of 2400 that puts about 60 users on each low level, so the level
        // queries in Run have someone to find.
        user.level = static_cast<std::int16_t>(Below(4) == 0 ? Below(10) : 10 + Below(246));
        return user;
    }

    // The fields serve to choose queries and to know who was meant; the records are what the
    // filter reads.
    std::vector<TestUser> users_;
    std::vector<quivex::UserRecord> records_;
    std::mt19937 random_;
};

// One slip of a hurried or unsure caller: a letter left out, doubled, swapped with the next, or
// one that sounds alike in its place.
std::string WithOneSlip(const std::string& text, Board& board) {
    // Draws again until a slip changes the text and still reads as a search. These are the only
    // ways out, so the text must not be empty and must allow at least one such slip.
    for (;;) {
        std::string slipped;
        // Below(4) gives 0 to 3, so one slip in four is a sound-alike and the other three come
        // from Misspelled.
        if (board.Below(4) == 3) {
            slipped = text;
            const std::size_t at = board.Below(text.size());
            static constexpr std::pair<char, char> kAlike[] = {
                {'a', 'e'}, {'e', 'a'}, {'i', 'y'}, {'y', 'i'}, {'o', 'u'}, {'u', 'o'},
                {'c', 'k'}, {'k', 'c'}, {'s', 'z'}, {'z', 's'}, {'m', 'n'}, {'n', 'm'},
                {'t', 'd'}, {'d', 't'}, {'f', 'v'}, {'v', 'f'}, {'g', 'j'}, {'j', 'g'}};
            for (const auto& [from, to] : kAlike) {
                // Setting bit 0x20 turns a capital letter into its small one for the comparison.
                // The letter put in is always small: "Karen" with place 0 drawn becomes "caren".
                if ((slipped[at] | 0x20) == from) {
                    slipped[at] = to;
                    // Without leaving here, an a just turned into e would meet the next pair, e to
                    // a, and be turned back.
                    break;
                }
            }
        } else {
            slipped = quivex::testing::Misspelled(text, 1, board.Random());
        }
        // A drawn letter that has no pair, such as the r in "Karen", leaves the text as it was.
        // Counting that as a slip would mix exact queries into the rows for misspelled ones.
        if (slipped != text &&
            quivex::ParseQuery(slipped, true).action == quivex::QueryAction::kSearch) {
            return slipped;
        }
    }
}

// Gathers the results for one kind of query: Count is called once for each query typed, and Print
// turns the totals into a line of the table.
struct Row {
    std::string label;
    int tries = 0;
    int listed = 0;
    int first = 0;
    int onOnePage = 0;
    // One size for each try. All are kept, because the median can't be had from a running total.
    std::vector<std::size_t> sizes{};

    // What the listing of one query did for the user meant: any of `meant`.
    void Count(const std::vector<std::int32_t>& listing, const std::vector<std::int32_t>& meant) {
        ++tries;
        sizes.push_back(listing.size());
        // Finds the earliest entry of the listing that is among those meant, whatever the order of
        // `meant`. With listing 90, 41, 7 and meant 7, 41 it stops at 41: listed, but not first.
        // An empty `meant` is never found.
        const auto at =
            std::find_first_of(listing.begin(), listing.end(), meant.begin(), meant.end());
        if (at != listing.end()) {
            ++listed;
            // The comparison adds 1 when the match is the top entry and 0 otherwise, so `first`
            // never exceeds `listed`.
            first += at == listing.begin();
        }
        // This does not depend on the user being found, so an empty listing counts as one page
        // too.
        onOnePage += listing.size() <= kPageLines;
    }

    void Print() const {
        // Sorting a copy lets Print stay const and leaves the sizes in the order of the tries.
        std::vector<std::size_t> sorted = sizes;
        std::sort(sorted.begin(), sorted.end());
        // With an even number of tries this is the upper of the two middle sizes: of 40 it takes
        // index 20, the 21st smallest. The check for an empty vector matters when a row had no
        // tries.
        const std::size_t median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
        const std::size_t largest = sorted.empty() ? 0 : sorted.back();
        // The widths here must match the heading that Run prints. The share listed takes 15 places
        // in all: 6 for the count, then a blank, the brackets, 5 for the number and the percent
        // sign.
        std::printf("| %-52s | %5d | %6d (%5.1f%%) | %5d | %6zu | %7zu | %6d |\n", label.c_str(),
                    tries, listed, tries == 0 ? 0.0 : 100.0 * listed / tries, first, median,
                    largest, onOnePage);
    }
};

struct Options {
    std::size_t users = 2400;
    std::uint32_t seed = 0x46494E44;
};

// Starts from the defaults and lets each argument replace one of them; when an option is given
// twice, the last one holds. Whatever it can't accept is thrown as invalid_argument, which main
// turns into the usage message.
Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Takes any integer field, and from_chars checks the range by the field's own type. A seed
        // that does not fit 32 bits is therefore refused instead of cut short.
        const auto number = [&](std::string_view prefix, auto& value) {
            const std::string_view digits = argument.substr(prefix.size());
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), value);
            // An error covers empty digits, a minus sign and overflow. The second test catches
            // text left over, as in "24x", where from_chars reads 24 and stops without an error.
            if (error != std::errc{} || end != digits.data() + digits.size()) {
                throw std::invalid_argument("not a number: " + std::string(argument));
            }
        };
        if (argument.starts_with("--users=")) {
            number("--users=", options.users);
        } else if (argument.starts_with("--seed=")) {
            number("--seed=", options.seed);
        } else {
            throw std::invalid_argument("unknown option: " + std::string(argument));
        }
    }
    if (options.users < 100) {
        throw std::invalid_argument("--users must be 100 or more");
    }
    return options;
}

// The records of the users whose field equals `text`: a caller may mean any of them.
std::vector<std::int32_t> Holding(const std::vector<TestUser>& users, std::string TestUser::*field,
                                  const std::string& text) {
    // The match is exact, byte for byte, and the numbers come out ascending from 1. For a text
    // taken from a user of the board the result holds at least that user.
    std::vector<std::int32_t> numbers;
    for (std::size_t i = 0; i < users.size(); ++i) {
        if (users[i].*field == text) {
            numbers.push_back(static_cast<std::int32_t>(i + 1));
        }
    }
    return numbers;
}

// Builds the board, types all the queries and prints the table. Rows differ in whom they count as
// found: exact names, aliases and levels and slipped full names accept any user who has the value,
// the other rows only the one user picked.
int Run(const Options& options) {
    Board board(options.users, options.seed);
    const std::vector<TestUser>& users = board.Users();
    Row exactName{"the user's exact full name"};
    Row exactAlias{"the exact alias ($...)"};
    Row exactCity{"the exact city (@...)"};
    Row exactLevel{"the exact level, #0 to #9 and #00 to #09"};
    Row wordSlip{"a first name or a surname with one slip"};
    Row nameSlip{"a full name with one slip"};
    Row noAccents{"a name without its accents (muller for Müller)"};
    // Gives 40 tries to each row filled in the first loop, except wordSlip, which gets two words
    // from each user and so 80.
    constexpr int kDrawn = 40;
    for (int i = 0; i < kDrawn; ++i) {
        // Drawn with replacement, so the same user can come up more than once.
        const std::size_t index = board.Below(users.size());
        const TestUser& user = users[index];
        const std::vector<std::int32_t> self = {static_cast<std::int32_t>(index + 1)};
        // Two users may have the same full name, and the text typed can't tell them apart, so
        // finding either is a success.
        exactName.Count(board.Listing(user.name), Holding(users, &TestUser::name, user.name));

        exactAlias.Count(board.Listing("$" + user.alias),
                         Holding(users, &TestUser::alias, user.alias));
        // Only the drawn user counts, though the whole town matches. The figure for `first`
        // therefore tells how often this one user happens to top the town's listing.
        exactCity.Count(board.Listing("@" + user.city), self);
        // The slipped name is what is searched for, but the users meant are looked up by the
        // correct one.
        nameSlip.Count(board.Listing(WithOneSlip(user.name, board)),
                       Holding(users, &TestUser::name, user.name));
        const std::size_t blank = user.name.find(' ');
        // The first name and the surname are typed on their own, each with its own slip. Others
        // who have the same word may stand above the user meant, which lowers `first` but not
        // `listed`.
        for (const std::string& word : {user.name.substr(0, blank), user.name.substr(blank + 1)}) {
            wordSlip.Count(board.Listing(WithOneSlip(word, board)), self);
        }
    }
    // Each level from 0 to 9 is typed in both forms, "#5" and "#05", against the same users, which
    // makes 20 tries.
    for (int digits = 1; digits <= 2; ++digits) {
        for (int level = 0; level <= 9; ++level) {
            const std::string typed = (digits == 2 ? "#0" : "#") + std::to_string(level);
            // On a small board a level may have no users. The list then stays empty and the try
            // counts as not listed.
            std::vector<std::int32_t> meant;
            for (std::size_t i = 0; i < users.size(); ++i) {
                if (users[i].level == level) {
                    meant.push_back(static_cast<std::int32_t>(i + 1));
                }
            }
            exactLevel.Count(board.Listing(typed), meant);
        }
    }
    // Takes the first 16 users with an accent in board order, or fewer if the board has fewer.
    // Count raises `tries`, which ends the loop, and no random draw is used.
    for (std::size_t index = 0; index < users.size() && noAccents.tries < 16; ++index) {
        const TestUser& user = users[index];
        if (HasAccent(user.name)) {
            const std::vector<std::int32_t> self = {static_cast<std::int32_t>(index + 1)};
            const std::size_t blank = user.name.find(' ');
            // The surname is preferred when it has an accent. Otherwise the accent must be in the
            // first name, as the full name was just found to have one.
            const std::string word = HasAccent(user.name.substr(blank + 1))
                                         ? user.name.substr(blank + 1)
                                         : user.name.substr(0, blank);
            noAccents.Count(board.Listing(WithoutAccents(word)), self);
        }
    }
    std::printf("Finding the user meant, on a board of %zu invented users (seed %u).\n",
                users.size(), options.seed);
    std::printf(
        "listed: the user (or one of the users) meant is in the listing; first: at its top;\n"
        "median, largest: lines in the listing; one page: listings of 21 lines or fewer.\n\n");
    std::printf("| %-52s | %5s | %15s | %5s | %6s | %7s | %6s |\n", "what the caller typed",
                "tries", "listed", "first", "median", "largest", "1 page");
    // The 54 dashes are the 52 places of the label column and a blank on each side.
    std::printf("|%s|-------|-----------------|-------|--------|---------|--------|\n",
                std::string(54, '-').c_str());
    // The order here is the order of the lines in the table; a new Row must be added to this list
    // to be printed.
    for (const Row* row :
         {&exactName, &exactAlias, &exactCity, &exactLevel, &wordSlip, &nameSlip, &noAccents}) {
        row->Print();
    }
    return 0;
}

}  // namespace

// The exit code is 0 whenever the report was printed, however low the rates in it, and 1 when an
// exception ended the run.
int main(int argc, char** argv) {
    try {
        return Run(ParseOptions(argc, argv));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_finding: %s\n", error.what());
        std::fprintf(stderr, "usage: bench_finding [--users=2400] [--seed=N]\n");
    }
    return 1;
}
