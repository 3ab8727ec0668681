#include "tests/support/many_nodes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <latch>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unordered_set>

#include "tests/support/process_table.h"

namespace quivex::testing {
namespace {

namespace fs = std::filesystem;

// A wait of a node under the load of all the others; only a door that is stuck reaches it.
constexpr Millis kNodeWaitLimit{60000};
constexpr char kListingColour[] = "\x1b[36m";
constexpr char kLineEnd[] = "\r\n";
constexpr char kErrorFarewell[] = "Error! Exiting program!";
constexpr char kUsersFile[] = "MWORK/USERS.DAT";

// The writer's pace: a write every millisecond, one in five an append, and the file cut back
// every 50 writes; it appends more new users than that before the doors start.
constexpr int kWriterPauseMs = 1;
constexpr long kWritesPerTruncation = 50;
constexpr unsigned kWritesPerAppend = 5;
constexpr std::uintmax_t kFirstNewUsers = 40;
constexpr std::uint32_t kWriterSeed = 0x4e4f4445;

// ---------------------------------------------------------------------------------------------
// The board's users: a few hundred names, each many times over, with handles, cities, last
// calls and levels that follow from the record's place.

constexpr std::array<const char*, 16> kFirstNames = {
    "Aldric", "Berna",  "Corwin", "Dalia",  "Edric",  "Fenna",  "Garrick", "Halden",
    "Ilsa",   "Jorund", "Kestra", "Lorcan", "Maelis", "Norvin", "Orla",    "Perrin"};
constexpr std::array<const char*, 16> kSurnames = {
    "Ashgrove",  "Blackwood", "Carrow",   "Dunmore",     "Elderby",   "Fairholt",
    "Greystone", "Hartwell",  "Ironside", "Jessop",      "Kettering", "Larkspur",
    "Mallory",   "Northcott", "Oakhurst", "Merriweather"};
constexpr std::array<const char*, 12> kHandleStarts = {"Night", "Iron",  "Blue",  "Silent",
                                                       "Neon",  "Dark",  "Rusty", "Cyber",
                                                       "Ghost", "Storm", "Pixel", "Turbo"};
constexpr std::array<const char*, 12> kHandleEnds = {"Wolf",  "Rider",   "Hawk",   "Byte",
                                                     "Viper", "Knight",  "Raven",  "Blade",
                                                     "Fox",   "Phantom", "Wizard", "Lynx"};
constexpr std::array<const char*, 16> kCities = {
    "Ambleford, OH", "Brindle Falls, TX", "Cedarmoor, WA", "Dunhollow, PA",
    "Elmsworth, GA", "Foxbury, MI",       "Glenrook, OR",  "Harrowgate, NC",
    "Ivybridge, IL", "Juniper Flats, AZ", "Kingsmere, NY", "Larchmont Bay, FL",
    "Millbrook, MN", "Northwick, MA",     "Oakhaven, CA",  "Pinecrest, CO"};

// Every record holds levels 10 to 255.
constexpr int kLowestLevel = 10;
constexpr int kLevels = 246;

std::string LastCallOf(unsigned seed) {
    char date[16];
    std::snprintf(date, sizeof date, "%02u-%02u-%02u", 1 + seed % 12, 1 + seed / 12 % 28,
                  seed / 336 % 100);
    return date;
}

TestUser UserAt(std::int32_t index) {
    const auto i = static_cast<std::size_t>(index);
    TestUser user;
    user.name = std::string(kFirstNames[i % kFirstNames.size()]) + " " +
                kSurnames[i / kFirstNames.size() % kSurnames.size()];
    user.alias = std::string(kHandleStarts[i * 7 % kHandleStarts.size()]) +
                 kHandleEnds[i / 3 % kHandleEnds.size()];
    user.city = kCities[i * 13 % kCities.size()];
    user.lastCall = LastCallOf(static_cast<unsigned>(i * 2654435761U % 33600));
    user.level = static_cast<std::int16_t>(kLowestLevel + i * 37 % kLevels);
    return user;
}

// The same user after another call: a new last call and maybe a new level.
TestUser CalledAgain(TestUser user, std::mt19937& random) {
    user.lastCall = LastCallOf(static_cast<unsigned>(random() % 33600));
    user.level = static_cast<std::int16_t>(kLowestLevel + random() % kLevels);
    return user;
}

std::vector<TestUser> BoardUsers(std::int32_t count) {
    std::vector<TestUser> users;
    users.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        users.push_back(UserAt(i));
    }
    return users;
}

// The callers' searches in groups of a name, an alias, a city and a level search, so that any
// four searches in a row hold one of each: names nobody has (the whole file is read), slips
// of the pen, parts that many users share, and levels that fill page after page.
constexpr std::array<const char*, 16> kQueries = {
    "Xzqvbrt",        "$Quormlix",  "@Zanthorpe",    "#250+",  //
    "Halden Ironsde", "$IronHawk",  "@Millbrok, MN", "#100",   //
    "Larkspur",       "$Raven",     "@Oakhaven",     "#20-",   //
    "kestra",         "$nightwolf", "@Foxbury, MI",  "#255"};

const char* QueryOf(int node, int search) {
    return kQueries[static_cast<std::size_t>(search + 4 * node) % kQueries.size()];
}

// ---------------------------------------------------------------------------------------------
// The other process: it writes the users file as other nodes' boards do, and notes each record
// in a journal before the record reaches the file. It appends some new users first; once told
// to go on, it cuts the file back to its starting size at once and then every so often, so
// that the doors, which counted the records before, find fewer than they counted after every
// cut, whatever else the writer does meanwhile.

class UsersFileWriter {
public:
    // Returns once the first new users are in the file.
    UsersFileWriter(const fs::path& usersFile, const fs::path& journal, std::int32_t records)
        : journal_(journal) {
        int control[2];
        int ready[2];
        if (pipe2(control, O_CLOEXEC) != 0 || pipe2(ready, O_CLOEXEC) != 0) {
            throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
        }
        child_ = fork();
        if (child_ == 0) {
            close(control[1]);
            close(ready[0]);
            _exit(Write({usersFile, journal, control[0], ready[1], records}));
        }
        close(control[0]);
        close(ready[1]);
        control_ = control[1];
        const bool started = child_ > 0 && WaitForReady(ready[0]);
        close(ready[0]);
        if (child_ < 0) {
            close(control_);
        }
        if (!started) {
            Stop();
            throw std::runtime_error("the writer of " + usersFile.string() + " did not start");
        }
    }
    ~UsersFileWriter() { Stop(); }
    UsersFileWriter(const UsersFileWriter&) = delete;
    UsersFileWriter& operator=(const UsersFileWriter&) = delete;

    // From the first cut on, rewrites, appends and cuts until stopped.
    void GoOn() {
        const char go = 'g';
        if (write(control_, &go, 1) != 1) {
            throw std::runtime_error(std::string("cannot tell the writer: ") +
                                     std::strerror(errno));
        }
    }

    // Stops the writer; false when it failed.
    bool Stop() {
        if (child_ <= 0) {
            return succeeded_;
        }
        close(control_);
        int status = 0;
        while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        child_ = -1;
        succeeded_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return succeeded_;
    }

    // Once stopped: every line the writer put into the file, and how it did so.
    WriterCounts ReadJournal(std::unordered_set<std::string>& lines) const {
        WriterCounts counts;
        std::ifstream journal(journal_);
        for (std::string entry; std::getline(journal, entry);) {
            switch (entry.empty() ? ' ' : entry[0]) {
                case 'R':
                    ++counts.rewrites;
                    break;
                case 'A':
                    ++counts.appends;
                    break;
                case 'T':
                    ++counts.truncations;
                    continue;
                default:
                    continue;
            }
            lines.insert(entry.substr(1));
        }
        return counts;
    }

private:
    struct Files {
        fs::path users;
        fs::path journal;
        int control;  // 'g' to go on; closed to stop
        int ready;    // a byte once the first new users are in
        std::int32_t records;
    };

    // The child's state: the files open and where the file ends.
    struct Work {
        int users = -1;
        int journal = -1;
        std::int32_t records = 0;
        std::int32_t count = 0;
        std::mt19937 random{kWriterSeed};
    };

    static bool WaitForReady(int ready) {
        pollfd readable{ready, POLLIN, 0};
        char byte = 0;
        return poll(&readable, 1, static_cast<int>(kNodeWaitLimit.count())) == 1 &&
               read(ready, &byte, 1) == 1;
    }

    // In the child: the exit code.
    static int Write(const Files& files) {
        Work work;
        work.users = open(files.users.c_str(), O_WRONLY | O_CLOEXEC);
        work.journal =
            open(files.journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
        work.records = work.count = files.records;
        if (work.users < 0 || work.journal < 0) {
            return 1;
        }
        for (std::uintmax_t i = 0; i < kFirstNewUsers; ++i) {
            if (!WriteRecord(work, true)) {
                return 1;
            }
        }
        char go = 0;
        if (write(files.ready, &go, 1) != 1 || read(files.control, &go, 1) != 1) {
            return 0;  // stopped before it went on
        }
        pollfd stopped{files.control, POLLIN, 0};
        for (long writes = 0; poll(&stopped, 1, kWriterPauseMs) == 0; ++writes) {
            const bool written = writes % kWritesPerTruncation == 0
                                     ? CutBack(work)
                                     : WriteRecord(work, work.random() % kWritesPerAppend == 0);
            if (!written) {
                return 1;
            }
        }
        return 0;
    }

    static bool CutBack(Work& work) {
        work.count = work.records;
        return Note(work.journal, "T") &&
               ftruncate(work.users,
                         static_cast<off_t>(work.records) * static_cast<off_t>(kRecordSize)) == 0;
    }

    // A new user after the last record, or a user who called again, written in place.
    static bool WriteRecord(Work& work, bool append) {
        const std::int32_t at =
            append ? work.count
                   : static_cast<std::int32_t>(work.random() % static_cast<unsigned>(work.count));
        const TestUser user = CalledAgain(UserAt(at), work.random);
        const std::string bytes = RecordBytes(user);
        if (!Note(work.journal, (append ? "A" : "R") + ResultLineOf(user)) ||
            pwrite(work.users, bytes.data(), bytes.size(),
                   static_cast<off_t>(at) * static_cast<off_t>(kRecordSize)) !=
                static_cast<ssize_t>(bytes.size())) {
            return false;
        }
        work.count += append ? 1 : 0;
        return true;
    }

    static bool Note(int journal, const std::string& entry) {
        const std::string line = entry + "\n";
        return write(journal, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }

    fs::path journal_;
    pid_t child_ = -1;
    int control_ = -1;
    bool succeeded_ = false;
};

// ---------------------------------------------------------------------------------------------
// One node: its caller's line, the door on it, and what the caller saw.

// The result lines in what the door sent a caller; a search that listed nobody sent a line of
// its own in their colour.
std::vector<std::string> ListedLines(std::string_view sent) {
    std::vector<std::string> lines;
    const std::size_t colourLength = std::strlen(kListingColour);
    for (std::size_t at = sent.find(kListingColour); at != std::string_view::npos;
         at = sent.find(kListingColour, at + colourLength)) {
        const std::size_t start = at + colourLength;
        const std::size_t end = sent.find(kLineEnd, start);
        if (end == std::string_view::npos) {
            break;
        }
        const std::string_view line = sent.substr(start, end - start);
        if (line != kNoMatchingUsers) {
            lines.emplace_back(line);
        }
    }
    return lines;
}

// The counts of listed users in a door's log, a search at a time, and its last line.
struct LogSummary {
    std::vector<long> listed;
    std::string lastLine;  // its event, without the time
};

// A line of the log without what it starts with: date, time, "pid N" and "node N".
std::string EventOf(const std::string& line) {
    std::size_t event = 0;
    for (int word = 0; word < 6 && event != std::string::npos; ++word) {
        event = line.find(' ', event);
        event = event == std::string::npos ? event : event + 1;
    }
    return event == std::string::npos ? line : line.substr(event);
}

LogSummary ReadLog(const fs::path& path) {
    LogSummary summary;
    std::ifstream log(path);
    constexpr std::string_view kListed = " listed ";
    for (std::string line; std::getline(log, line);) {
        const std::string event = EventOf(line);
        const std::size_t at = event.rfind(kListed);
        if (event.starts_with("search ") && at != std::string::npos) {
            summary.listed.push_back(std::stol(event.substr(at + kListed.size())));
        }
        summary.lastLine = event;
    }
    return summary;
}

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// When the nodes move on together: all at their first prompt, all done searching, and the
// watch of the idle doors over.
struct Meeting {
    explicit Meeting(int doors) : atFirstPrompt(doors), doneSearching(doors) {}
    std::latch atFirstPrompt;
    std::latch doneSearching;
    std::latch idleWatched{1};
};

class Node {
public:
    Node(TempBoard& board, int number) : number_(number) {
        const fs::path folder = fs::path("NODE" + std::to_string(number));
        DropFileValues drop;
        drop.boardName = BoardName();
        board.WriteFile(folder / "TRIBBS.SYS", DropFileText(drop));
        log_ = board.Folder() / folder / "QUIVEX.LOG";
        session_ = std::make_unique<PtySession>(PtySession::Launch{
            .folder = board.Folder(),
            .environment = {{"QUIVEX_COM1", caller_.DevicePath()},
                            {"QUIVEX_DROPFILE", (board.Folder() / folder / "TRIBBS.SYS").string()},
                            {"QUIVEX_LOG", log_.string()}}});
    }

    pid_t DoorPid() const { return session_->Pid(); }

    // The whole call, in a thread of its own; it meets the other nodes at every stage, faults
    // and all, so that no node waits for one that has given up.
    void Call(int searches, Meeting& meeting) {
        bool going = Expect(caller_.WaitFor(kLongPrompt, kNodeWaitLimit), "no first prompt");
        meeting.atFirstPrompt.arrive_and_wait();
        for (int search = 0; going && search < searches; ++search) {
            going = Search(QueryOf(number_, search));
        }
        meeting.doneSearching.count_down();
        meeting.idleWatched.wait();
        if (going) {
            Quit(searches);
        }
    }

    const std::vector<double>& SearchMs() const { return searchMs_; }
    const std::vector<std::string>& Listed() const { return listed_; }
    const std::vector<std::string>& Faults() const { return faults_; }

private:
    std::string BoardName() const { return "Node " + std::to_string(number_) + " Board"; }

    bool Expect(bool holds, const std::string& what) {
        if (!holds) {
            faults_.push_back("node " + std::to_string(number_) + ": " + what);
        }
        return holds;
    }

    // The sysop's screen is read before each Enter, so that the door never waits on it.
    void TakeInTheSysopsScreen() {
        session_->WaitUntil([](const TerminalScreen&) { return false; }, Millis(0));
    }

    // A query and its page pauses, the first answered with Enter and the next with N.
    bool Search(const std::string& query) {
        double waited = 0;
        long listed = 0;
        std::string keys = query + "\r";
        for (int pauses = 0;; ++pauses) {
            TakeInTheSysopsScreen();
            const std::size_t from = caller_.Received().size();
            caller_.Type(keys);
            const auto entered = Clock::now();
            const std::optional<std::size_t> prompt =
                caller_.WaitForAny({kLongPrompt, kMorePrompt, kErrorFarewell}, kNodeWaitLimit);
            waited += MillisecondsSince(entered);
            if (!Expect(prompt.has_value(), "no prompt after \"" + query + "\"") ||
                !Expect(*prompt != 2, "the error exit after \"" + query + "\"")) {
                return false;
            }
            const std::vector<std::string> lines =
                ListedLines(std::string_view(caller_.Received()).substr(from));
            listed += static_cast<long>(lines.size());
            listed_.insert(listed_.end(), lines.begin(), lines.end());
            if (*prompt == 0) {
                break;
            }
            keys = pauses == 0 ? "\r" : "n\r";
        }
        searchMs_.push_back(waited);
        listedPerSearch_.push_back(listed);
        return true;
    }

    void Quit(int searches) {
        TakeInTheSysopsScreen();
        caller_.Type("q\r");
        Expect(caller_.WaitFor(kQuitFarewell + BoardName(), kNodeWaitLimit),
               "no quit farewell naming its board");
        const ExitStatus status = session_->WaitForExit(kNodeWaitLimit);
        Expect(status == ExitStatus::Exited(0), "did not exit with 0");
        Expect(caller_.ReceivedToEnd().find(kErrorFarewell) == std::string::npos,
               "ended through the error exit");
        const LogSummary log = ReadLog(log_);
        Expect(log.lastLine == "end quit", "its log ends with \"" + log.lastLine + "\"");
        Expect(log.listed.size() == static_cast<std::size_t>(searches),
               "its log holds " + std::to_string(log.listed.size()) + " searches");
        Expect(log.listed == listedPerSearch_, "its log counts other listings than were sent");
    }

    int number_;
    CallerLine caller_;
    fs::path log_;
    std::unique_ptr<PtySession> session_;
    std::vector<double> searchMs_;
    std::vector<long> listedPerSearch_;
    std::vector<std::string> listed_;
    std::vector<std::string> faults_;
};

long CpuTicksOf(const std::vector<std::unique_ptr<Node>>& nodes) {
    long ticks = 0;
    for (const auto& node : nodes) {
        if (const std::optional<ProcessStat> stat = ReadProcessStat(node->DoorPid())) {
            ticks += stat->cpuTicks;
        }
    }
    return ticks;
}

// Every line a caller was sent must be one the file held: at the start or from the writer.
void CheckListedLines(const std::vector<std::unique_ptr<Node>>& nodes,
                      const std::unordered_set<std::string>& held, ManyNodesReport& report) {
    for (const auto& node : nodes) {
        for (const std::string& line : node->Listed()) {
            ++report.linesListed;
            if (held.count(line) == 0) {
                report.faults.push_back("a line no record held: \"" + line + "\"");
            }
        }
    }
}

}  // namespace

double Quantile(std::vector<double> samples, double q) {
    if (samples.empty()) {
        return 0;
    }
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(samples.size())));
    return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

ManyNodesReport RunManyNodes(const ManyNodesPlan& plan) {
    TempBoard board;
    board.WriteStandardConfig("10");
    const std::vector<TestUser> users = BoardUsers(plan.records);
    board.WriteUsers(users);
    UsersFileWriter writer(board.Folder() / kUsersFile, board.Folder() / "WRITER.LOG",
                           plan.records);

    std::vector<std::unique_ptr<Node>> nodes;
    for (int number = 1; number <= plan.doors; ++number) {
        nodes.push_back(std::make_unique<Node>(board, number));
    }
    Meeting meeting(plan.doors);
    std::vector<std::jthread> calls;
    for (const auto& node : nodes) {
        calls.emplace_back([&node, &plan, &meeting] { node->Call(plan.searchesPerDoor, meeting); });
    }

    meeting.atFirstPrompt.wait();
    writer.GoOn();

    ManyNodesReport report;
    meeting.doneSearching.wait();
    const long ticksBefore = CpuTicksOf(nodes);
    std::this_thread::sleep_for(plan.idleTime);
    report.idleCpuSeconds = TicksToSeconds(CpuTicksOf(nodes) - ticksBefore);
    meeting.idleWatched.count_down();
    calls.clear();

    if (!writer.Stop()) {
        report.faults.push_back("the writer could not write the users file");
    }
    std::unordered_set<std::string> held;
    for (const TestUser& user : users) {
        held.insert(ResultLineOf(user));
    }
    report.writer = writer.ReadJournal(held);
    CheckListedLines(nodes, held, report);
    for (const auto& node : nodes) {
        report.searchMs.insert(report.searchMs.end(), node->SearchMs().begin(),
                               node->SearchMs().end());
        report.faults.insert(report.faults.end(), node->Faults().begin(), node->Faults().end());
    }
    return report;
}

}  // namespace quivex::testing
