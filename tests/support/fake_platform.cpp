/*
 * Plays the clock, screen, keyboard, files, caller's line, workers and environment in memory, from
 * what a test sets up beforehand. The line compares the fake clock with scripted arrival and
 * hang-up times, and its waits advance that clock instead of sleeping. Files live in maps under
 * upper-cased paths, and open readers share the stored bytes. What the door sends, logs and draws
 * is kept for the test to look at.
 */
#include "tests/support/fake_platform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "text/upper_case.h"

namespace quivex::platform::fake {

TimeOfDay FakeClock::Now() {
    // Rounded to whole hundredths before it is split, so a carry reaches every field, then wrapped
    // at midnight: 86399.996 seconds becomes 8640000 hundredths, which is 00:00:00.00.
    const auto hundredthsOfDay =
        static_cast<long long>(std::floor(seconds_ * 100.0 + 0.5)) % (24LL * 3600 * 100);
    TimeOfDay t;
    t.hundredths = static_cast<int>(hundredthsOfDay % 100);
    const long long wholeSeconds = hundredthsOfDay / 100;
    t.seconds = static_cast<int>(wholeSeconds % 60);
    t.minutes = static_cast<int>(wholeSeconds / 60 % 60);
    t.hours = static_cast<int>(wholeSeconds / 3600);
    return t;
}

void FakeClock::Set(int hours, int minutes, int seconds, int hundredths) {
    seconds_ = (hours * 60.0 + minutes) * 60.0 + seconds + hundredths / 100.0;
}

// Writes the glyph twice: into the cell grid, which scrolling and clearing change, and onto the
// history, which keeps text that has left the screen.
void FakeConsole::PutGlyph(int row, int column, std::uint8_t byte, int colour) {
    cells_[Index(row)][Index(column)] = Cell{byte, colour};
    // A new row, the same one after a scroll or a clear, or the row written over from further left.
    if (!history_.empty() && (lastHistoryRow_ != row || column <= lastHistoryColumn_)) {
        history_ += '\n';
    }
    lastHistoryRow_ = row;
    lastHistoryColumn_ = column;
    history_ += static_cast<char>(byte);
}

void FakeConsole::ScrollUp() {
    std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
    cells_.back().fill(Cell{});
    // Row 0 matches no screen row, so the next glyph starts a new history line even when it lands
    // on the row written last.
    lastHistoryRow_ = 0;
}

void FakeConsole::Clear() {
    for (auto& row : cells_) {
        row.fill(Cell{});
    }
    lastHistoryRow_ = 0;
}

void FakeConsole::ShowCursorAt(int row, int column) {
    cursorRow_ = row;
    cursorColumn_ = std::min(column, kColumns);
}

int FakeConsole::ReadKey() {
    // Runs before the check for keys left, so the callback can still supply them. It runs again on
    // later reads for as long as no key has been taken.
    if (nextKey_ == 0 && onFirstKey) {
        onFirstKey();
    }
    if (nextKey_ >= keys_.size()) {
        return -1;
    }
    // The cast keeps bytes from 0x80 up positive, so that 0xFF is not mistaken for the -1 that
    // means no key.
    return static_cast<unsigned char>(keys_[nextKey_++]);
}

std::string FakeConsole::RowText(int row) const {
    std::string text;
    for (const Cell& cell : cells_[Index(row)]) {
        text += static_cast<char>(cell.glyph);
    }
    // For a row of spaces the search gives npos, and npos + 1 wraps to 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

namespace {

// Shares the string with FakeFiles: a change made through Contents shows in the next ReadAt, while
// AddFile on the same path puts in a new string and leaves open readers on the old one. The
// counter is held by reference, so the FakeFiles must outlive its readers.
class MemoryFile : public InputFile {
public:
    MemoryFile(std::shared_ptr<std::string> bytes, int& openFiles)
        : bytes_(std::move(bytes)), openFiles_(openFiles) {
        ++openFiles_;
    }
    ~MemoryFile() override { --openFiles_; }

    std::uint64_t Size() override { return bytes_->size(); }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) override {
        // Also keeps the unsigned subtraction below from wrapping. Near the end the read is short:
        // 4 bytes asked at offset 8 of 10 give 2.
        if (offset >= bytes_->size()) {
            return 0;
        }
        const std::size_t n = std::min<std::size_t>(count, bytes_->size() - offset);
        std::memcpy(buffer, bytes_->data() + offset, n);
        return n;
    }

private:
    std::shared_ptr<std::string> bytes_;
    int& openFiles_;
};

std::string FolderOf(const std::string& key) {
    const auto slash = key.rfind('\\');
    return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

}  // namespace

std::string FakeFiles::Key(std::string_view dosPath) {
    return quivex::UpperCased(dosPath);
}

void FakeFiles::AddFolder(std::string_view dosPath) {
    std::string key = Key(dosPath);
    while (!key.empty() && key.back() == '\\') {
        key.pop_back();
    }
    // Adds the folder and its parents, and stops at one already known, whose parents are there
    // too. "C:\BBS\DROP" adds itself, "C:\BBS", "C:" and finally the empty key, which is the
    // folder of a bare file name.
    while (folders_.insert(key).second && !key.empty()) {
        key = FolderOf(key);
    }
}

void FakeFiles::AddFile(std::string_view dosPath, std::string bytes) {
    const std::string key = Key(dosPath);
    AddFolder(FolderOf(key));
    files_[key] = std::make_shared<std::string>(std::move(bytes));
}

bool FakeFiles::Exists(std::string_view dosPath) const {
    return files_.count(Key(dosPath)) != 0;
}

std::string& FakeFiles::Contents(std::string_view dosPath) {
    return *files_.at(Key(dosPath));
}

void FakeFiles::SetLastWritten(std::string_view dosPath, std::int64_t nanoseconds) {
    lastWritten_[Key(dosPath)] = nanoseconds;
}

bool FakeFiles::FindOrdinaryFile(std::string_view dosPath) {
    return Exists(dosPath);
}

std::optional<std::int64_t> FakeFiles::LastWritten(std::string_view dosPath) {
    if (!Exists(dosPath)) {
        return std::nullopt;
    }
    const auto found = lastWritten_.find(Key(dosPath));
    // A file with no time set reports 0, which keeps it apart from a missing file.
    return found == lastWritten_.end() ? 0 : found->second;
}

std::unique_ptr<InputFile> FakeFiles::OpenForReading(std::string_view dosPath) {
    const auto found = files_.find(Key(dosPath));
    if (found == files_.end()) {
        throw HostError("no such file");
    }
    return std::make_unique<MemoryFile>(found->second, openFiles);
}

std::unique_ptr<InputFile> FakeFiles::OpenRecordFile(std::string_view dosPath) {
    const std::string key = Key(dosPath);
    if (files_.count(key) == 0) {
        const std::string folder = FolderOf(key);
        // Creates one missing level at most: with just C:\BBS known, C:\BBS\A\X.DAT makes folder
        // A, but C:\BBS\A\B\X.DAT throws.
        if (folders_.count(folder) == 0 && folders_.count(FolderOf(folder)) != 0) {
            folders_.insert(folder);  // its own folder, in a folder that is there
        }
        if (folders_.count(folder) == 0) {
            throw HostError("no such folder");
        }
        files_[key] = std::make_shared<std::string>();
    }
    return OpenForReading(dosPath);
}

void FakeLine::CallerTypes(std::string_view bytes, double atSeconds) {
    const double at = atSeconds < 0 ? clock_.Seconds() : atSeconds;
    for (char c : bytes) {
        arrivals_.push_back(Arrival{at, static_cast<std::uint8_t>(c)});
    }
    // Sorts the unread part alone, as the bytes before nextArrival_ are already delivered. Stable,
    // so bytes due at the same time keep their typing order: "AB" at 5 and then "C" at 3 arrive as
    // C, A, B.
    std::stable_sort(arrivals_.begin() + static_cast<std::ptrdiff_t>(nextArrival_), arrivals_.end(),
                     [](const Arrival& a, const Arrival& b) { return a.at < b.at; });
}

void FakeLine::HangUpAt(double atSeconds) {
    hangUpAt_ = atSeconds;
}

CallerLine& FakeLine::OpenLine(const LineRequest& request) {
    ++openCalls;
    opened = request;
    // Port 0 leaves the line shut: sends are dropped and no byte or hang-up is found.
    open_ = request.port != 0;
    return *this;
}

std::unique_ptr<EventLog> FakeFiles::OpenEventLog(std::string_view hostPath) {
    // The stamp is the machine's business; the lines are what the door decides.
    class Log : public EventLog {
    public:
        explicit Log(std::vector<std::string>& lines) : lines_(lines) {}
        void Append(std::string_view line) override { lines_.emplace_back(line); }

    private:
        std::vector<std::string>& lines_;
    };
    // Opening the same path again appends to the lines already there; the path is used as given,
    // not upper-cased.
    return std::make_unique<Log>(logs[std::string(hostPath)]);
}

void FakeWorkers::Start(std::function<void()> prepare) {
    started = true;
    if (prepare) {
        prepare();
    }
}

void FakeWorkers::Run(std::size_t count, const std::function<void(std::size_t)>& piece) {
    // A count of 0 still runs piece 0, and a count above `width` is cut: 8 with a width of 4 runs
    // pieces 0 to 3.
    count = std::clamp<std::size_t>(count, 1, width);
    jobs += count > 1 ? 1 : 0;
    std::vector<std::thread> threads;
    for (std::size_t index = 1; index < count; ++index) {
        threads.emplace_back(piece, index);
    }
    // Piece 0 runs on the calling thread, and the joins below hold the return until the others
    // finish, so a piece may refer to the caller's locals.
    piece(0);
    for (std::thread& thread : threads) {
        thread.join();
    }
}

std::optional<std::string> FakeEnvironment::Variable(std::string_view name) {
    const auto found = variables.find(name);
    if (found == variables.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool FakeLine::CarrierGone() const {
    return hangUpAt_ >= 0 && clock_.Seconds() >= hangUpAt_;
}

void FakeLine::Send(std::string_view bytes) {
    if (!open_) {
        return;
    }
    if (CarrierGone()) {
        found_ = true;
        return;
    }
    sent += bytes;
    sends.emplace_back(bytes);
}

bool FakeLine::ByteDue() const {
    return nextArrival_ < arrivals_.size() && arrivals_[nextArrival_].at <= clock_.Seconds();
}

std::optional<std::uint8_t> FakeLine::WaitForByte(int waitMs) {
    // Looks, waits one step as the real line does when nothing is there, and looks again.
    for (int look = 0; look < 2; ++look) {
        // The hang-up is checked before the bytes, so typed bytes not yet read when the carrier
        // goes are lost.
        if (open_ && CarrierGone()) {
            found_ = true;
            return std::nullopt;
        }
        if (open_ && ByteDue()) {
            return arrivals_[nextArrival_++].byte;
        }
        // The clock moves one idleStep whatever the size of waitMs, and not at all for 0, so an
        // empty result does not mean that waitMs has passed. Were idleStep 0.5, a call at 10.0
        // would return a byte due at 10.3 and leave the clock at 10.5.
        if (look == 0 && waitMs > 0) {
            clock_.Advance(idleStep);
        }
    }
    return std::nullopt;
}

LineLoss FakeLine::Look() {
    // Once found, the loss stays found, even after Close or a clock set back.
    found_ = found_ || (open_ && CarrierGone());
    return Gone();
}

void FakeLine::Close() {
    ++closeCalls;
    open_ = false;
}

}  // namespace quivex::platform::fake
