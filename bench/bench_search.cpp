// What one search of the users file costs, next to the cost of the data itself. For users files of
// invented callers it times, in one run:
//   plain read  reading the whole file once into a buffer, 128 KiB at a time, as cat does;
//   read + sum  reading it once in 1 MiB blocks and summing every byte;
//   in-process  ScanAndList on the real files, with the screen thrown away, and again with each
//               run after a wait of 1 ms, as the door's search follows its wait for the keys;
//   door        the real door in a local session, from the typed query to the next prompt, and
//               that less the door's time of the same query on a board of one record;
// and the door's start-up time and its peak memory. Three boards of each size: the benchmark's
// invented callers, callers whose names are random letters, and callers who all live in one town
// (a city search there lists every record, best first).
// Usage: bench_search [path/to/quivex] [--sizes=1000,32766,1000000]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/linux_files.h"
#include "platform/linux_platform.h"
#include "platform/linux_workers.h"
#include "search/record_filter.h"
#include "search/scan_and_list.h"
#include "search/search_query.h"
#include "search/users_file.h"
#include "session/door.h"
#include "session/session.h"
#include "tests/support/board_files.h"
#include "tests/support/child_process.h"
#include "tests/support/descriptor_io.h"
#include "tests/support/fake_platform.h"
#include "tests/support/misspelling.h"
#include "tests/support/scratch_folder.h"
#include "text/upper_case.h"

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;
using quivex::testing::OwnedFd;

constexpr std::array<std::int32_t, 3> kDefaultSizes = {1000, 32766, 1000000};
constexpr std::int32_t kLargestSize = 10000000;
constexpr std::int32_t kLargeFile = 100000;  // from this size on, fewer repeats
constexpr int kRepeatsSmall = 5;
constexpr int kRepeatsLarge = 3;
constexpr int kFloorRepeats = 25;
constexpr std::size_t kPlainReadBlock = 128 << 10;  // what cat reads at a time
constexpr std::size_t kSumBlock = 1 << 20;
constexpr int kLinesPerPage = 21;
constexpr int kDoorTimeoutMs = 120000;
// The door's search follows a wait for the caller's keys, after which this machine's caches
// give the file's bytes more slowly; the in-process search is also timed after such a wait.
constexpr auto kIdleBeforeSearch = std::chrono::milliseconds(1);
constexpr char kPrompt[] = "Enter [Name], [$Alias], [@City], [#Sec[+-]], <H>elp, <Q>uit:";
constexpr std::uint32_t kSeed = 0x5155'4958;

struct BenchSearch {
    std::string label;
    std::string input;  // as typed at the prompt
};

// Three searches that match nothing, or next to nothing, so they walk the whole file and list
// next to nothing, and one that lists every record.
const std::vector<BenchSearch> kWalkingSearches = {{
    {"name (no match)", "Xzqvbrt"},
    {"alias", "$Quormlix"},
    {"city", "@Zanthorpe"},
    {"level #0+ (lists all)", "#0+"},
}};

// What the users of a board are called.
enum class Names {
    kInvented,       // first names, surnames, handles and towns from fixed lists
    kRandomLetters,  // words of random letters and lengths
    kOneTown,        // invented, and all of them living in Dallas, TX
};

struct BoardKind {
    Names names;
    const char* label;
    std::vector<BenchSearch> searches;
};

const std::array<BoardKind, 3> kBoards = {{
    {Names::kInvented, "the benchmark's board", kWalkingSearches},
    {Names::kRandomLetters, "names of random letters", kWalkingSearches},
    {Names::kOneTown, "everyone in one town", {{"city (lists all, by score)", "@Dallas"}}},
}};

double Milliseconds(SteadyClock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

double Median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const std::size_t middle = samples.size() / 2;
    return samples.size() % 2 == 1 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

int RepeatsFor(std::int32_t records) {
    return records >= kLargeFile ? kRepeatsLarge : kRepeatsSmall;
}

// ---------------------------------------------------------------------------------------------
// Invented users

using quivex::testing::TestUser;

// The sound keys of the benchmark's text queries, which no record may have: an equal key would
// end the scan early and the search would no longer cost a walk of the whole file.
struct AvoidedKeys {
    std::string name;
    std::string alias;
    std::string city;
};

class UserMaker {
public:
    UserMaker(AvoidedKeys avoided, Names names) : avoided_(std::move(avoided)), names_(names) {}

    TestUser Next() {
        TestUser user;
        const bool random = names_ == Names::kRandomLetters;
        user.name = Avoiding(avoided_.name, [&] { return random ? RandomName() : Name(); });
        user.alias = Avoiding(avoided_.alias, [&] { return random ? RandomAlias() : Alias(); });
        user.city = Avoiding(avoided_.city, [&] {
            return names_ == Names::kOneTown ? "Dallas, TX" : random ? RandomCity() : City();
        });
        user.lastCall = LastCall();
        user.level = Level();
        user.outFlag = Below(100) == 0 ? 1 : 0;
        user.delFlag = Below(50) == 0 ? 1 : 0;
        return user;
    }

private:
    static constexpr std::array<std::string_view, 40> kFirstNames = {
        "Aldric", "Berna",  "Corwin", "Dalia",  "Edric",   "Fenna",  "Garrick", "Halden",
        "Ilsa",   "Jorund", "Kestra", "Lorcan", "Maelis",  "Norvin", "Orla",    "Perrin",
        "Quenby", "Rowan",  "Sabela", "Tamsin", "Ulric",   "Vesna",  "Wystan",  "Yarrow",
        "Zelda",  "Bram",   "Calla",  "Doran",  "Elspeth", "Fintan", "Greer",   "Hollis",
        "Isolde", "Jasper", "Kira",   "Linus",  "Mirela",  "Nils",   "Oswin",   "Petra"};
    static constexpr std::array<std::string_view, 40> kSurnames = {
        "Ashgrove", "Blackwood", "Carrow",    "Dunmore",   "Elderby",  "Fairholt",     "Greystone",
        "Hartwell", "Ironside",  "Jessop",    "Kettering", "Larkspur", "Merriweather", "Northcott",
        "Oakhurst", "Pemberly",  "Quarles",   "Ravensby",  "Stoneham", "Thistlewood",  "Underhill",
        "Vance",    "Whitlock",  "Yardley",   "Abernath",  "Brackett", "Colville",     "Draycott",
        "Emmerich", "Fenwick",   "Galloway",  "Holloway",  "Inkster",  "Jarrow",       "Kimbrell",
        "Lockhart", "Marchbank", "Nettleton", "Ormsby",    "Penhallow"};
    static constexpr std::array<std::string_view, 24> kHandleStarts = {
        "Night", "Iron",  "Blue",   "Silent", "Neon",  "Dark",  "Rusty", "Cyber",
        "Ghost", "Storm", "Pixel",  "Turbo",  "Mad",   "Lone",  "Red",   "Quantum",
        "Frost", "Byte",  "Shadow", "Wild",   "Crypt", "Solar", "Grim",  "Astro"};
    static constexpr std::array<std::string_view, 24> kHandleEnds = {
        "Wolf", "Rider",   "Hawk",   "Byte",  "Viper", "Knight", "Raven", "Blade",
        "Fox",  "Phantom", "Wizard", "Lynx",  "Spark", "Hacker", "Drake", "Runner",
        "Mage", "Comet",   "Jester", "Ghost", "Otter", "Falcon", "Moth",  "Crow"};
    static constexpr std::array<std::string_view, 36> kCities = {
        "Ambleford, OH",   "Brindle Falls, TX", "Cedarmoor, WA",   "Dunhollow, PA",
        "Elmsworth, GA",   "Foxbury, MI",       "Glenrook, OR",    "Harrowgate, NC",
        "Ivybridge, IL",   "Juniper Flats, AZ", "Kingsmere, NY",   "Larchmont Bay, FL",
        "Millbrook, MN",   "Northwick, MA",     "Oakhaven, CA",    "Pinecrest, CO",
        "Quarry Hill, VT", "Redfern, MO",       "Stonebridge, KY", "Thornbury, TN",
        "Upton Vale, IA",  "Valemont, NM",      "Westerly, RI",    "Yellowcreek, MT",
        "Ashby Cross, IN", "Birchfield, WI",    "Coldwater, NE",   "Deepwell, KS",
        "Eastmarch, ME",   "Fallowmere, SC",    "Grangeton, AL",   "Hollowell, UT",
        "Ironwood, NV",    "Kestrel Point, ID", "Lowfield, AR",    "Marshcombe, OK"};
    static constexpr std::array<std::int16_t, 7> kCommonLevels = {10, 20, 30, 50, 100, 200, 255};

    template <typename Make>
    std::string Avoiding(const std::string& avoidedKey, Make make) {
        std::string text = make();
        while (quivex::KeyOf(text) == avoidedKey) {
            text = make();
        }
        return text;
    }

    std::string Name() {
        std::string name = std::string(Pick(kFirstNames));
        if (Below(5) == 0) {
            name += ' ';
            name += static_cast<char>('A' + Below(26));
            name += '.';
        }
        name += ' ';
        name += Pick(kSurnames);
        name = MaybeMisspelled(name);
        return Below(3) == 0 ? quivex::UpperCased(name) : name;
    }

    std::string Alias() {
        std::string alias = std::string(Pick(kHandleStarts));
        if (Below(4) == 0) {
            alias += '_';
        }
        alias += Pick(kHandleEnds);
        if (Below(3) == 0) {
            alias += std::to_string(Below(100));
        }
        alias = MaybeMisspelled(alias);
        return Below(4) == 0 ? LowerCased(alias) : alias;
    }

    std::string City() { return MaybeMisspelled(std::string(Pick(kCities))); }

    // A word of 2 to 10 random letters, the first a capital.
    std::string RandomWord(std::size_t shortest = 2, std::size_t longest = 10) {
        std::string word(shortest + Below(longest - shortest + 1), ' ');
        for (char& letter : word) {
            letter = static_cast<char>('a' + Below(26));
        }
        word.front() = static_cast<char>(word.front() - 'a' + 'A');
        return word;
    }

    std::string RandomName() {
        std::string name = RandomWord();
        for (std::size_t words = Below(4) == 0 ? 2 : 1; words > 0; --words) {
            name += ' ' + RandomWord();
        }
        return Below(3) == 0 ? quivex::UpperCased(name) : name;
    }

    std::string RandomAlias() {
        std::string alias = RandomWord(3, 14);
        return Below(3) == 0 ? alias + std::to_string(Below(100)) : alias;
    }

    std::string RandomCity() {
        std::string city = RandomWord(3, 12);
        if (Below(3) == 0) {
            city += ' ' + RandomWord();
        }
        return city + ", " + static_cast<char>('A' + Below(26)) +
               static_cast<char>('A' + Below(26));
    }

    std::string LastCall() {
        char date[16];
        std::snprintf(date, sizeof date, "%02u-%02u-%02u", 1 + Below(12), 1 + Below(28),
                      90 + Below(10));
        return date;
    }

    std::int16_t Level() {
        if (Below(10) < 7) {
            return Pick(kCommonLevels);
        }
        return static_cast<std::int16_t>(10 + Below(246));
    }

    // One caller in six typed a slip into the board's form: a dropped, doubled or swapped letter.
    std::string MaybeMisspelled(std::string text) {
        return Below(6) == 0 ? quivex::testing::Misspelled(std::move(text), 1, random_) : text;
    }

    static std::string LowerCased(std::string text) {
        for (char& c : text) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return text;
    }

    template <typename T, std::size_t N>
    T Pick(const std::array<T, N>& items) {
        return items[Below(N)];
    }

    unsigned Below(std::size_t bound) { return static_cast<unsigned>(random_() % bound); }

    AvoidedKeys avoided_;
    Names names_;
    std::mt19937 random_{kSeed};
};

// ---------------------------------------------------------------------------------------------
// The board on disk

std::string& AvoidedKeyOfField(AvoidedKeys& keys, int fieldPos) {
    switch (fieldPos) {
        case quivex::kAliasPos:
            return keys.alias;
        case quivex::kCityPos:
            return keys.city;
        default:
            return keys.name;
    }
}

AvoidedKeys KeysOfTextSearches() {
    AvoidedKeys keys;
    for (const BenchSearch& search : kWalkingSearches) {
        const quivex::ParsedInput parsed = quivex::ParseQuery(search.input, true);
        if (parsed.action != quivex::QueryAction::kSearch) {
            throw std::logic_error("not a search: " + search.input);
        }
        if (!parsed.query.secSearch) {
            AvoidedKeyOfField(keys, parsed.query.fieldPos) = parsed.query.key;
        }
    }
    return keys;
}

// A board's users file was written long before its callers search it: the new file is on the
// disk before it is timed, so that no writing of it out runs alongside the searches.
void WriteOut(const fs::path& path) {
    const OwnedFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0 || fsync(file.Get()) != 0) {
        throw std::system_error(errno, std::generic_category(),
                                "cannot write out " + path.string());
    }
}

void WriteUsersFile(const fs::path& path, std::int32_t records, Names names) {
    constexpr std::int32_t kRecordsPerWrite = 4096;
    UserMaker maker(KeysOfTextSearches(), names);
    std::ofstream file(path, std::ios::binary);
    std::string bytes;
    for (std::int32_t written = 0; written < records;) {
        bytes.clear();
        const std::int32_t batch = std::min(kRecordsPerWrite, records - written);
        for (std::int32_t i = 0; i < batch; ++i) {
            bytes += quivex::testing::RecordBytes(maker.Next());
        }
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        written += batch;
    }
    if (!file.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
    file.close();
    WriteOut(path);
}

// A board folder for a local session: the door's configuration and the users file under MWORK.
fs::path MakeBoard(const fs::path& parent, std::int32_t records, Names names) {
    const fs::path board = parent / ("board-" + std::to_string(records) + "-" +
                                     std::to_string(static_cast<int>(names)));
    fs::create_directories(board / "MWORK");
    std::ofstream(board / "QUIVEX.CFG", std::ios::binary) << ".\\\r\n.\\\r\n100\r\n";
    WriteUsersFile(board / "MWORK" / "USERS.DAT", records, names);
    return board;
}

fs::path UsersFileOf(const fs::path& board) {
    return board / "MWORK" / "USERS.DAT";
}

// ---------------------------------------------------------------------------------------------
// (a) The floors: the file read once, its bytes left alone or every one of them summed.

volatile std::uint64_t floorChecksum = 0;  // kept, so that the sum is not optimised away

std::uint64_t SumOfLanes(std::uint64_t lanes) {
    constexpr std::uint64_t kLane = 0xFFFF;
    return (lanes & kLane) + (lanes >> 16 & kLane) + (lanes >> 32 & kLane) + (lanes >> 48);
}

// The sum of every byte, eight at a time: the bytes of each word are added pairwise into four
// 16-bit lanes, which are added into the total before they can overflow.
std::uint64_t ByteSum(const unsigned char* bytes, std::size_t count) {
    constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FF;
    constexpr std::size_t kWordsPerFold = 128;  // 128 x (255 + 255) stays below 65536
    std::uint64_t total = 0;
    std::size_t at = 0;
    while (at + sizeof(std::uint64_t) <= count) {
        std::uint64_t lanes = 0;
        for (std::size_t w = 0; w < kWordsPerFold && at + sizeof(std::uint64_t) <= count; ++w) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + at, sizeof word);
            lanes += (word & kEvenBytes) + (word >> 8 & kEvenBytes);
            at += sizeof word;
        }
        total += SumOfLanes(lanes);
    }
    for (; at < count; ++at) {
        total += bytes[at];
    }
    return total;
}

// The time of one read of the whole file in blocks of the given size, each block handed to
// `take`. The buffer is in place before the clock starts, as a reader's buffer is reused.
template <typename Take>
double ReadMilliseconds(const fs::path& usersFile, std::size_t blockSize, Take take) {
    std::vector<unsigned char> block(blockSize);
    const int fd = open(usersFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + usersFile.string());
    }
    const auto start = SteadyClock::now();
    for (ssize_t n = 0; (n = read(fd, block.data(), block.size())) > 0;) {
        take(block.data(), static_cast<std::size_t>(n));
    }
    const auto stop = SteadyClock::now();
    close(fd);
    return Milliseconds(stop - start);
}

double PlainReadMilliseconds(const fs::path& usersFile) {
    return ReadMilliseconds(usersFile, kPlainReadBlock, [](const unsigned char*, std::size_t) {});
}

double ReadAndSumMilliseconds(const fs::path& usersFile) {
    std::uint64_t sum = 0;
    const double milliseconds = ReadMilliseconds(
        usersFile, kSumBlock,
        [&sum](const unsigned char* bytes, std::size_t n) { sum += ByteSum(bytes, n); });
    floorChecksum = sum;
    return milliseconds;
}

template <typename Time>
double MedianOf(int repeats, Time time) {
    std::vector<double> samples;
    for (int i = 0; i < repeats; ++i) {
        samples.push_back(time());
    }
    return Median(samples);
}

// The floors are the least of many runs: the cost of the data itself, with nothing else in it.
template <typename Time>
double LeastOf(int repeats, Time time) {
    double least = time();
    for (int i = 1; i < repeats; ++i) {
        least = std::min(least, time());
    }
    return least;
}

// ---------------------------------------------------------------------------------------------
// (b) In-process: ScanAndList on the real users file, the screen thrown away.

// A local screen nobody looks at, and a keyboard that answers Enter to every pause.
class DiscardingConsole : public quivex::platform::ConsoleDevice {
public:
    void PutGlyph(int, int, std::uint8_t, int) override {}
    void ScrollUp() override {}
    void Clear() override {}
    void ShowCursorAt(int, int) override {}
    void Flush() override {}
    int ReadKey() override { return '\r'; }
};

struct InProcessHost {
    quivex::platform::fake::FakeClock clock;
    DiscardingConsole console;
    quivex::platform::fake::FakeSpeaker speaker;
    quivex::platform::host::LinuxFiles files;
    quivex::platform::fake::FakeLine line{clock};
    quivex::platform::fake::FakeEnvironment environment;
    quivex::platform::host::LinuxWorkers workers{quivex::platform::host::kSearchThreads};
    quivex::platform::Platform platform{clock, console, speaker, files, line, environment, workers};
};

// A local session on the board, its users file open, as the door has it at its first prompt.
class InProcessSession {
public:
    // Started as the door starts a local session in the board's folder.
    explicit InProcessSession(const fs::path& board) {
        const fs::path before = fs::current_path();
        fs::current_path(board);
        quivex::StartUp(session_, "/L");
        fs::current_path(before);
    }
    InProcessSession(const InProcessSession&) = delete;
    InProcessSession& operator=(const InProcessSession&) = delete;

    double TimeSearch(const quivex::SearchQuery& query) {
        const auto start = SteadyClock::now();
        quivex::ScanAndList(session_.terminal, session_.users, host_.clock, host_.workers, query);
        return Milliseconds(SteadyClock::now() - start);
    }
    quivex::UsersFile& Users() { return session_.users; }

private:
    InProcessHost host_;
    quivex::Session session_{host_.platform};
};

quivex::SearchQuery QueryOf(const BenchSearch& search) {
    return quivex::ParseQuery(search.input, true).query;
}

struct ScanOutcome {
    std::int64_t listed = 0;
};

// What the scan lists, counted apart from the timed runs.
ScanOutcome CountListing(quivex::UsersFile& users, const quivex::SearchQuery& query) {
    ScanOutcome outcome;
    quivex::RecordFilter filter(query);
    for (std::int32_t n = users.RecordCount(); n >= 1; --n) {
        const quivex::UserRecord* record = users.ReadRecord(n);
        if (record != nullptr && filter.Test(*record).passes) {
            ++outcome.listed;
        }
    }
    return outcome;
}

// ---------------------------------------------------------------------------------------------
// (c) The door itself, in a local session on a pseudo-terminal that is its controlling terminal,
// since the door draws its local screen on no pipe.

void SetNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Our end of the door's terminal, and the door's end, raw from the start so that keys typed
// while the door is busy are neither echoed nor held back by the terminal.
struct Terminal {
    OwnedFd ours;
    OwnedFd doors;
};

Terminal MakeTerminal() {
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("cannot make a pseudo-terminal");
    }
    Terminal made{OwnedFd(master), OwnedFd(slave)};
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    SetNonBlocking(master);
    return made;
}

class DoorProcess {
public:
    DoorProcess(const fs::path& door, const fs::path& board)
        : terminal_(MakeTerminal()),
          started_(SteadyClock::now()),
          process_({.program = door,
                    .args = {"/L"},
                    .folder = board,
                    .standardInput = terminal_.doors.Get(),
                    .standardOutput = terminal_.doors.Get(),
                    .controllingTerminal = terminal_.doors.Get()}) {
        terminal_.doors.Close();
    }

    double MillisecondsToFirstPrompt() {
        WaitFor(kPrompt);
        return Milliseconds(SteadyClock::now() - started_);
    }

    // Types the query and, once the door has shown it, Enter and an Enter for every page pause to
    // come. The time runs from that Enter to the next prompt: the typing is no part of a search.
    double TimeSearch(const std::string& query, std::int64_t pauses) {
        unsent_ += query;
        WaitFor(query);
        const auto start = SteadyClock::now();
        unsent_ += std::string(static_cast<std::size_t>(1 + pauses), '\r');
        WaitFor(kPrompt);
        return Milliseconds(SteadyClock::now() - start);
    }

    // Quits the session and gives the door's peak resident memory in KiB.
    long QuitAndPeakKib() {
        unsent_ += "q\r";
        while (terminal_.ours.IsOpen() && Pump()) {
        }
        process_.WaitForEnd();
        return process_.Usage().ru_maxrss;
    }

private:
    // Waits until the door's screen shows the text, and drops what came up to its end.
    void WaitFor(std::string_view text) {
        for (;;) {
            const std::size_t at = unread_.find(text);
            if (at != std::string::npos) {
                unread_.erase(0, at + text.size());
                return;
            }
            if (unread_.size() >= text.size()) {
                unread_.erase(0, unread_.size() - (text.size() - 1));
            }
            if (!Pump()) {
                throw std::runtime_error("the door ended before it showed " + std::string(text));
            }
        }
    }

    // Moves bytes both ways once; false when the door has let go of its terminal.
    bool Pump() {
        const short events = static_cast<short>(POLLIN | (unsent_.empty() ? 0 : POLLOUT));
        pollfd end{terminal_.ours.Get(), events, 0};
        const int ready = poll(&end, 1, kDoorTimeoutMs);
        if (ready == 0) {
            throw std::runtime_error("the door stopped answering");
        }
        if (ready < 0) {
            return errno == EINTR;
        }
        if ((end.revents & POLLOUT) != 0) {
            SendSome();
        }
        return (end.revents & (POLLIN | POLLHUP | POLLERR)) == 0 || ReceiveSome();
    }

    void SendSome() {
        const ssize_t n = write(terminal_.ours.Get(), unsent_.data(), unsent_.size());
        if (n > 0) {
            unsent_.erase(0, static_cast<std::size_t>(n));
        } else if (errno != EAGAIN && errno != EINTR) {
            unsent_.clear();  // the door has stopped reading: nobody will take these keys
        }
    }

    bool ReceiveSome() {
        char buffer[1 << 16];
        const ssize_t n = read(terminal_.ours.Get(), buffer, sizeof buffer);
        if (n > 0) {
            unread_.append(buffer, static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            return true;
        }
        terminal_.ours.Close();  // EIO: the door has closed its side
        return false;
    }

    Terminal terminal_;
    SteadyClock::time_point started_;
    quivex::testing::ChildProcess process_;
    std::string unsent_;
    std::string unread_;
};

// ---------------------------------------------------------------------------------------------
// Running one size

struct SearchTimes {
    BenchSearch search;
    ScanOutcome outcome;
    double inProcessMs = 0;
    double afterIdleMs = 0;  // in-process, each run after a wait like the door's for the Enter
    double doorMs = 0;
};

struct SizeResult {
    std::int32_t records = 0;
    const BoardKind* board = nullptr;
    double plainReadMs = 0;
    double readAndSumMs = 0;
    std::vector<SearchTimes> searches;
    // The door's time of the first search on a board of one record: what a query costs the door
    // around its scan (the erase of the typed line, the header, the next prompt).
    double aroundScanMs = 0;
    double startUpMs = 0;
    long peakKib = 0;
};

void TimeInProcess(const fs::path& board, int repeats, SizeResult& result) {
    InProcessSession session(board);
    for (const BenchSearch& search : result.board->searches) {
        result.searches.push_back({search, {}});
    }
    for (SearchTimes& times : result.searches) {
        const quivex::SearchQuery query = QueryOf(times.search);
        times.outcome = CountListing(session.Users(), query);
        times.inProcessMs = MedianOf(repeats, [&] { return session.TimeSearch(query); });
        times.afterIdleMs = MedianOf(repeats, [&] {
            std::this_thread::sleep_for(kIdleBeforeSearch);
            return session.TimeSearch(query);
        });
    }
}

void TimeDoor(const fs::path& door, const fs::path& board, const fs::path& oneRecord, int repeats,
              SizeResult& result) {
    std::vector<double> startUps;
    std::vector<double> arounds;
    std::vector<std::vector<double>> samples(result.searches.size());
    for (int i = 0; i < repeats; ++i) {
        DoorProcess process(door, board);
        startUps.push_back(process.MillisecondsToFirstPrompt());
        for (std::size_t s = 0; s < result.searches.size(); ++s) {
            const SearchTimes& times = result.searches[s];
            samples[s].push_back(
                process.TimeSearch(times.search.input, times.outcome.listed / kLinesPerPage));
        }
        result.peakKib = std::max(result.peakKib, process.QuitAndPeakKib());
        // The same first search, as the second of its session, so that what the door does only
        // for a session's first search is counted in the scan's time rather than taken off it.
        DoorProcess around(door, oneRecord);
        around.MillisecondsToFirstPrompt();
        around.TimeSearch(result.searches.front().search.input, 0);
        arounds.push_back(around.TimeSearch(result.searches.front().search.input, 0));
        around.QuitAndPeakKib();
    }
    result.startUpMs = Median(startUps);
    result.aroundScanMs = Median(arounds);
    for (std::size_t s = 0; s < result.searches.size(); ++s) {
        result.searches[s].doorMs = Median(samples[s]);
    }
}

SizeResult RunSize(const fs::path& door, const fs::path& parent, std::int32_t records,
                   const BoardKind& kind) {
    const fs::path board = MakeBoard(parent, records, kind.names);
    const fs::path oneRecord = MakeBoard(parent, 1, kind.names);
    const fs::path usersFile = UsersFileOf(board);
    const int repeats = RepeatsFor(records);
    SizeResult result;
    result.records = records;
    result.board = &kind;
    result.plainReadMs = LeastOf(kFloorRepeats, [&] { return PlainReadMilliseconds(usersFile); });
    result.readAndSumMs = LeastOf(kFloorRepeats, [&] { return ReadAndSumMilliseconds(usersFile); });
    TimeInProcess(board, repeats, result);
    TimeDoor(door, board, oneRecord, repeats, result);
    fs::remove_all(board);
    fs::remove_all(oneRecord);
    return result;
}

// ---------------------------------------------------------------------------------------------
// The report

void PrintTableHead() {
    std::printf("%-26s %7s | %10s %9s %7s %7s | %9s | %10s %9s %7s %7s\n", "search", "listed",
                "in-proc ms", "ns/record", "x plain", "x sum", "door ms", "scan ms", "ns/record",
                "x plain", "x sum");
}

// A time with its cost a record and its ratios to both floors.
void PrintCost(const SizeResult& result, double milliseconds) {
    std::printf(" %10.3f %9.1f %7.1f %7.1f", milliseconds, milliseconds * 1e6 / result.records,
                milliseconds / result.plainReadMs, milliseconds / result.readAndSumMs);
}

void PrintFloorRow(const SizeResult& result, const char* label, double milliseconds) {
    std::printf("%-26s %7s |", label, "-");
    PrintCost(result, milliseconds);
    std::printf(" |\n");
}

// The door's scan is its time less that of the same kind of query on a board of one record.
void PrintSearchRow(const SizeResult& result, const SearchTimes& times) {
    std::printf("%-26s %7lld |", times.search.label.c_str(),
                static_cast<long long>(times.outcome.listed));
    PrintCost(result, times.inProcessMs);
    std::printf(" | %9.3f |", times.doorMs);
    PrintCost(result, times.doorMs - result.aroundScanMs);
    std::printf("\n");
}

void PrintSize(const SizeResult& result) {
    std::printf(
        "\n%d records (%lld bytes), %s: medians of %d runs (floors: the least of %d)\n",
        result.records,
        static_cast<long long>(result.records) * static_cast<long long>(quivex::kRecordSize),
        result.board->label, RepeatsFor(result.records), kFloorRepeats);
    PrintTableHead();
    PrintFloorRow(result, "plain read (as cat)", result.plainReadMs);
    PrintFloorRow(result, "read + sum", result.readAndSumMs);
    for (const SearchTimes& times : result.searches) {
        PrintSearchRow(result, times);
    }
    std::printf("in-process after %lld ms idle, x plain:",
                static_cast<long long>(kIdleBeforeSearch.count()));
    for (const SearchTimes& times : result.searches) {
        std::printf(" %s %.1f;", times.search.label.c_str(),
                    times.afterIdleMs / result.plainReadMs);
    }
    std::printf("\n");
    std::printf(
        "door around the scan: %.3f ms; start-up to first prompt: %.2f ms; peak RSS of the door: "
        "%.1f MiB\n",
        result.aroundScanMs, result.startUpMs, static_cast<double>(result.peakKib) / 1024.0);
}

void PrintLegend() {
    std::printf(
        "Search of a users file of invented callers (256-byte records). Queries as typed:\n");
    for (const BenchSearch& search : kWalkingSearches) {
        std::printf(" \"%s\"", search.input.c_str());
    }
    std::printf(" and, where everyone lives in Dallas, \"@Dallas\".\n");
    std::printf(
        "plain read: the file read once, 128 KiB at a time into one buffer, as cat reads it.\n"
        "read + sum: the file read once in 1 MiB blocks, every byte summed.\n"
        "in-process: ScanAndList alone, screen discarded, Enter at every pause; also each run "
        "after\n"
        "a wait of 1 ms, as the door's search comes after its wait for the Enter.\n"
        "door: the door in a local session on a pseudo-terminal, from the Enter after the query to "
        "the\n"
        "next prompt. scan: the door's time less that of the first query on a board of one\n"
        "record (around the scan). x plain, x sum: time divided by the floor's.\n");
}

// ---------------------------------------------------------------------------------------------
// Command line

struct Options {
    fs::path door;
    std::vector<std::int32_t> sizes{kDefaultSizes.begin(), kDefaultSizes.end()};
};

std::vector<std::int32_t> ParseSizes(std::string_view list) {
    std::vector<std::int32_t> sizes;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        std::int32_t value = 0;
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
        if (error != std::errc{} || end != item.data() + item.size() || value < 1 ||
            value > kLargestSize) {
            throw std::invalid_argument("not a size from 1 to 10000000: " + std::string(item));
        }
        sizes.push_back(value);
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    }
    return sizes;
}

fs::path DefaultDoorPath() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "quivex";
}

Options ParseOptions(int argc, char** argv) {
    constexpr std::string_view kSizesFlag = "--sizes=";
    Options options;
    options.door = DefaultDoorPath();
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with(kSizesFlag)) {
            options.sizes = ParseSizes(argument.substr(kSizesFlag.size()));
        } else if (argument.starts_with("--")) {
            throw std::invalid_argument("unknown option: " + std::string(argument));
        } else {
            options.door = argument;
        }
    }
    options.door = fs::absolute(options.door);
    if (access(options.door.c_str(), X_OK) != 0) {
        throw std::invalid_argument("no door program at " + options.door.string());
    }
    return options;
}

int Run(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    signal(SIGPIPE, SIG_IGN);
    const quivex::testing::ScratchFolder temp("quivex-bench-search");
    PrintLegend();
    std::printf("door: %s\n", options.door.c_str());
    for (const std::int32_t records : options.sizes) {
        for (const BoardKind& kind : kBoards) {
            PrintSize(RunSize(options.door, temp.Path(), records, kind));
            std::fflush(stdout);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "bench_search: %s\n", error.what());
        std::fprintf(stderr, "usage: bench_search [path/to/quivex] [--sizes=1000,32766,1000000]\n");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_search: %s\n", error.what());
    }
    return 1;
}
