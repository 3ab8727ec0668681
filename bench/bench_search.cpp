// What one search of the users file costs, next to the cost of the data itself. For users files of
// invented callers it times, in one run:
//   floor       reading the whole file once in 1 MiB blocks and summing every byte;
//   in-process  ScanAndList on the real files, with the screen thrown away;
//   door        the real door in a local session, from the typed query to the next prompt;
// and the door's start-up time and its peak memory.
// Usage: bench_search [path/to/quivex] [--sizes=1000,32766,1000000]
#include <fcntl.h>
#include <poll.h>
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
#include <utility>
#include <vector>

#include "platform/linux_files.h"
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
constexpr int kFloorRepeats = 9;
constexpr std::size_t kFloorBlock = 1 << 20;
constexpr int kLinesPerPage = 21;
constexpr int kDoorTimeoutMs = 120000;
constexpr char kPrompt[] = "Enter [Name], [$Alias], [@City], [#Sec[+-]], <H>elp, <Q>uit:";
constexpr std::uint32_t kSeed = 0x5155'4958;

struct BenchSearch {
    const char* label;
    const char* input;  // as typed at the prompt
};

// Three searches that meet no equal key, so they walk the whole file and list next to nothing,
// and one that lists every record.
constexpr std::array<BenchSearch, 4> kSearches = {{
    {"name (no match)", "Xzqvbrt"},
    {"alias", "$Quormlix"},
    {"city", "@Zanthorpe"},
    {"level #0+ (lists all)", "#0+"},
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
    explicit UserMaker(AvoidedKeys avoided) : avoided_(std::move(avoided)) {}

    TestUser Next() {
        TestUser user;
        user.name = Avoiding(avoided_.name, [this] { return Name(); });
        user.alias = Avoiding(avoided_.alias, [this] { return Alias(); });
        user.city = Avoiding(avoided_.city, [this] { return City(); });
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
    for (const BenchSearch& search : kSearches) {
        const quivex::ParsedInput parsed = quivex::ParseQuery(search.input, true);
        if (parsed.action != quivex::QueryAction::kSearch) {
            throw std::logic_error(std::string("not a search: ") + search.input);
        }
        if (!parsed.query.secSearch) {
            AvoidedKeyOfField(keys, parsed.query.fieldPos) = parsed.query.key;
        }
    }
    return keys;
}

void WriteUsersFile(const fs::path& path, std::int32_t records) {
    constexpr std::int32_t kRecordsPerWrite = 4096;
    UserMaker maker(KeysOfTextSearches());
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
}

// A board folder for a local session: the door's configuration and the users file under MWORK.
fs::path MakeBoard(const fs::path& parent, std::int32_t records) {
    const fs::path board = parent / ("board-" + std::to_string(records));
    fs::create_directories(board / "MWORK");
    std::ofstream(board / "QUIVEX.CFG", std::ios::binary) << ".\\\r\n.\\\r\n100\r\n";
    WriteUsersFile(board / "MWORK" / "USERS.DAT", records);
    return board;
}

fs::path UsersFileOf(const fs::path& board) {
    return board / "MWORK" / "USERS.DAT";
}

// ---------------------------------------------------------------------------------------------
// (a) The floor: the file read once in large blocks, every byte touched.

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

double FloorMilliseconds(const fs::path& usersFile) {
    std::vector<unsigned char> block(kFloorBlock);
    const int fd = open(usersFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + usersFile.string());
    }
    const auto start = SteadyClock::now();
    std::uint64_t sum = 0;
    for (ssize_t n = 0; (n = read(fd, block.data(), block.size())) > 0;) {
        sum += ByteSum(block.data(), static_cast<std::size_t>(n));
    }
    const auto stop = SteadyClock::now();
    close(fd);
    floorChecksum = sum;
    return Milliseconds(stop - start);
}

double MedianFloor(const fs::path& usersFile, int repeats) {
    std::vector<double> samples;
    for (int i = 0; i < repeats; ++i) {
        samples.push_back(FloorMilliseconds(usersFile));
    }
    return Median(samples);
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
    quivex::platform::fake::FakeSerial serial{clock};
    quivex::platform::fake::FakeEnvironment environment;
    quivex::platform::Platform platform{clock, console, speaker, files, serial, environment};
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
        quivex::ScanAndList(session_.terminal, session_.users, session_.log, query);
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
    bool endedEarly = false;
};

// What the scan lists, counted apart from the timed runs.
ScanOutcome CountListing(quivex::UsersFile& users, const quivex::SearchQuery& query) {
    ScanOutcome outcome;
    bool stop = false;
    for (std::int32_t n = users.RecordCount(); n >= 1 && !stop; --n) {
        const quivex::UserRecord* record = users.ReadRecord(n);
        if (record != nullptr && quivex::RecordMatches(query, *record, stop)) {
            ++outcome.listed;
        }
        outcome.endedEarly = stop && n > 1;
    }
    return outcome;
}

// ---------------------------------------------------------------------------------------------
// (c) The door itself, in a local session driven through pipes.

void SetNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Our end of a pipe to the door, and the door's end, which it gets as a standard descriptor.
struct Pipe {
    OwnedFd ours;
    OwnedFd doors;
};

Pipe MakePipe(bool doorReads) {
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make pipes");
    }
    Pipe made{OwnedFd(ends[doorReads ? 1 : 0]), OwnedFd(ends[doorReads ? 0 : 1])};
    SetNonBlocking(made.ours.Get());
    return made;
}

class DoorProcess {
public:
    DoorProcess(const fs::path& door, const fs::path& board)
        : keyboard_(MakePipe(true)),
          screen_(MakePipe(false)),
          started_(SteadyClock::now()),
          process_({.program = door,
                    .args = {"/L"},
                    .folder = board,
                    .standardInput = keyboard_.doors.Get(),
                    .standardOutput = screen_.doors.Get()}) {
        keyboard_.doors.Close();
        screen_.doors.Close();
    }

    double MillisecondsToFirstPrompt() {
        WaitForPrompt();
        return Milliseconds(SteadyClock::now() - started_);
    }

    // Types the keys and waits for the prompt that follows them.
    double TimeUntilNextPrompt(const std::string& keys) {
        const auto start = SteadyClock::now();
        unsent_ += keys;
        WaitForPrompt();
        return Milliseconds(SteadyClock::now() - start);
    }

    // Quits the session and gives the door's peak resident memory in KiB.
    long QuitAndPeakKib() {
        unsent_ += "q\r";
        while (!unsent_.empty()) {
            Pump();
        }
        keyboard_.ours.Close();
        while (screen_.ours.IsOpen() && Pump()) {
        }
        process_.WaitForEnd();
        return process_.Usage().ru_maxrss;
    }

private:
    void WaitForPrompt() {
        constexpr std::size_t kPromptLength = sizeof kPrompt - 1;
        for (;;) {
            const std::size_t at = unread_.find(kPrompt);
            if (at != std::string::npos) {
                unread_.erase(0, at + kPromptLength);
                return;
            }
            if (unread_.size() >= kPromptLength) {
                unread_.erase(0, unread_.size() - (kPromptLength - 1));
            }
            if (!Pump()) {
                throw std::runtime_error("the door ended before its prompt");
            }
        }
    }

    // Moves bytes both ways once; false when the door has closed its screen.
    bool Pump() {
        pollfd ends[2] = {{screen_.ours.Get(), POLLIN, 0}, {keyboard_.ours.Get(), POLLOUT, 0}};
        const nfds_t count = unsent_.empty() || !keyboard_.ours.IsOpen() ? 1 : 2;
        const int ready = poll(ends, count, kDoorTimeoutMs);
        if (ready == 0) {
            throw std::runtime_error("the door stopped answering");
        }
        if (ready < 0) {
            return errno == EINTR;
        }
        if (count == 2 && (ends[1].revents & POLLOUT) != 0) {
            SendSome();
        }
        return (ends[0].revents & (POLLIN | POLLHUP)) == 0 || ReceiveSome();
    }

    void SendSome() {
        const ssize_t n = write(keyboard_.ours.Get(), unsent_.data(), unsent_.size());
        if (n > 0) {
            unsent_.erase(0, static_cast<std::size_t>(n));
        } else if (errno != EAGAIN && errno != EINTR) {
            unsent_.clear();  // the door has stopped reading: nobody will take these keys
        }
    }

    bool ReceiveSome() {
        char buffer[1 << 16];
        const ssize_t n = read(screen_.ours.Get(), buffer, sizeof buffer);
        if (n > 0) {
            unread_.append(buffer, static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            return true;
        }
        screen_.ours.Close();
        return false;
    }

    Pipe keyboard_;
    Pipe screen_;
    SteadyClock::time_point started_;
    quivex::testing::ChildProcess process_;
    std::string unsent_;
    std::string unread_;
};

// The keys for a search: the query, Enter, and an Enter for every page pause it will hold.
std::string KeysFor(const BenchSearch& search, std::int64_t listed) {
    return std::string(search.input) + "\r" +
           std::string(static_cast<std::size_t>(listed / kLinesPerPage), '\r');
}

// ---------------------------------------------------------------------------------------------
// Running one size

struct SearchTimes {
    ScanOutcome outcome;
    double inProcessMs = 0;
    double doorMs = 0;
};

struct SizeResult {
    std::int32_t records = 0;
    double floorMs = 0;
    std::array<SearchTimes, kSearches.size()> searches{};
    double startUpMs = 0;
    long peakKib = 0;
};

void TimeInProcess(const fs::path& board, int repeats, SizeResult& result) {
    InProcessSession session(board);
    for (std::size_t s = 0; s < kSearches.size(); ++s) {
        const quivex::SearchQuery query = QueryOf(kSearches[s]);
        result.searches[s].outcome = CountListing(session.Users(), query);
        std::vector<double> samples;
        for (int i = 0; i < repeats; ++i) {
            samples.push_back(session.TimeSearch(query));
        }
        result.searches[s].inProcessMs = Median(samples);
    }
}

void TimeDoor(const fs::path& door, const fs::path& board, int repeats, SizeResult& result) {
    std::vector<double> startUps;
    std::array<std::vector<double>, kSearches.size()> samples;
    for (int i = 0; i < repeats; ++i) {
        DoorProcess process(door, board);
        startUps.push_back(process.MillisecondsToFirstPrompt());
        for (std::size_t s = 0; s < kSearches.size(); ++s) {
            const std::string keys = KeysFor(kSearches[s], result.searches[s].outcome.listed);
            samples[s].push_back(process.TimeUntilNextPrompt(keys));
        }
        result.peakKib = std::max(result.peakKib, process.QuitAndPeakKib());
    }
    result.startUpMs = Median(startUps);
    for (std::size_t s = 0; s < kSearches.size(); ++s) {
        result.searches[s].doorMs = Median(samples[s]);
    }
}

SizeResult RunSize(const fs::path& door, const fs::path& parent, std::int32_t records) {
    const fs::path board = MakeBoard(parent, records);
    const int repeats = RepeatsFor(records);
    SizeResult result;
    result.records = records;
    result.floorMs = MedianFloor(UsersFileOf(board), kFloorRepeats);
    TimeInProcess(board, repeats, result);
    TimeDoor(door, board, repeats, result);
    fs::remove_all(board);
    return result;
}

// ---------------------------------------------------------------------------------------------
// The report

void PrintTableHead() {
    std::printf("%-22s %9s | %10s %10s %8s | %10s %10s %8s\n", "search", "listed", "in-proc ms",
                "ns/record", "x floor", "door ms", "ns/record", "x floor");
}

void PrintFloorRow(const SizeResult& result) {
    const double nsPerRecord = result.floorMs * 1e6 / result.records;
    std::printf("%-22s %9s | %10.3f %10.1f %8.1f |\n", "floor (read + sum)", "-", result.floorMs,
                nsPerRecord, 1.0);
}

void PrintSearchRow(const SizeResult& result, std::size_t s) {
    const SearchTimes& times = result.searches[s];
    const double perRecord = 1e6 / result.records;
    std::printf("%-22s %9lld | %10.3f %10.1f %8.1f | %10.3f %10.1f %8.1f%s\n", kSearches[s].label,
                static_cast<long long>(times.outcome.listed), times.inProcessMs,
                times.inProcessMs * perRecord, times.inProcessMs / result.floorMs, times.doorMs,
                times.doorMs * perRecord, times.doorMs / result.floorMs,
                times.outcome.endedEarly ? "  (ended early on an equal key)" : "");
}

void PrintSize(const SizeResult& result) {
    std::printf(
        "\n%d records (%lld bytes), medians of %d runs (floor: %d)\n", result.records,
        static_cast<long long>(result.records) * static_cast<long long>(quivex::kRecordSize),
        RepeatsFor(result.records), kFloorRepeats);
    PrintTableHead();
    PrintFloorRow(result);
    for (std::size_t s = 0; s < kSearches.size(); ++s) {
        PrintSearchRow(result, s);
    }
    std::printf("door start-up to first prompt: %.2f ms; peak RSS of the door: %.1f MiB\n",
                result.startUpMs, static_cast<double>(result.peakKib) / 1024.0);
}

void PrintLegend() {
    std::printf("Search of a users file of invented callers (256-byte records). Queries as typed:");
    for (const BenchSearch& search : kSearches) {
        std::printf(" \"%s\"", search.input);
    }
    std::printf(
        ".\nfloor: the file read once in 1 MiB blocks, every byte summed. in-process: "
        "ScanAndList alone,\nscreen discarded, Enter at every pause. door: the door in a local "
        "session through pipes, from\nthe typed query to the next prompt. x floor: time "
        "divided by the floor's.\n");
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
        PrintSize(RunSize(options.door, temp.Path(), records));
        std::fflush(stdout);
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
