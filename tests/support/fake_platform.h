#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

// Stand-ins for every host service, so the whole door runs in-process under a test's control.
namespace quivex::platform::fake {

// A clock the test sets; it only moves when told to (or when the fake line waits).
class FakeClock : public Clock {
public:
    TimeOfDay Now() override;
    double SteadySeconds() override { return seconds_; }
    void Set(int hours, int minutes, int seconds, int hundredths = 0);
    void Advance(double seconds) { seconds_ += seconds; }
    double Seconds() const { return seconds_; }

private:
    double seconds_ = 12 * 3600.0;  // counted on from midnight of the first day
};

struct Cell {
    std::uint8_t glyph = ' ';
    int colour = 7;
};

// A virtual 80x25 screen of cells and a keyboard that types a script.
class FakeConsole : public ConsoleDevice {
public:
    static constexpr int kRows = 25;
    static constexpr int kColumns = 80;

    void PutGlyph(int row, int column, std::uint8_t byte, int colour) override;
    void ScrollUp() override;
    void Clear() override;
    void ShowCursorAt(int row, int column) override;
    void Flush() override {}
    int ReadKey() override;

    void Type(std::string_view keys) { keys_ += keys; }
    // Runs when the door first reads the keyboard: the world changing while the sysop types.
    std::function<void()> onFirstKey;
    // Row 1..25 as its glyph bytes, trailing blanks dropped.
    std::string RowText(int row) const;
    const Cell& At(int row, int column) const { return cells_[Index(row)][Index(column)]; }
    int CursorRow() const { return cursorRow_; }
    int CursorColumn() const { return cursorColumn_; }
    // Everything ever painted, in order, one row per line: handy when rows have scrolled away.
    const std::string& History() const { return history_; }

private:
    // Where row or column n (counted from 1) sits in the cells.
    static std::size_t Index(int n) { return static_cast<std::size_t>(n - 1); }

    std::array<std::array<Cell, kColumns>, kRows> cells_{};
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    std::string keys_;
    std::size_t nextKey_ = 0;
    std::string history_;
    int lastHistoryRow_ = 0;
    int lastHistoryColumn_ = 0;
};

class FakeSpeaker : public Speaker {
public:
    void Beep() override { ++beeps; }
    int beeps = 0;
};

// Files held in memory under their DOS names, compared without regard to case.
class FakeFiles : public FileServices {
public:
    void AddFile(std::string_view dosPath, std::string bytes);
    void AddFolder(std::string_view dosPath);
    bool Exists(std::string_view dosPath) const;
    // The live bytes of a file: changing them changes what the door reads next.
    std::string& Contents(std::string_view dosPath);

    // When the file was last written; every file at 0 until this is given.
    void SetLastWritten(std::string_view dosPath, std::int64_t nanoseconds);

    bool FindOrdinaryFile(std::string_view dosPath) override;
    std::optional<std::int64_t> LastWritten(std::string_view dosPath) override;
    std::unique_ptr<InputFile> OpenForReading(std::string_view dosPath) override;
    std::unique_ptr<InputFile> OpenRecordFile(std::string_view dosPath) override;
    std::unique_ptr<EventLog> OpenEventLog(std::string_view hostPath) override;

    int openFiles = 0;  // files opened and not yet closed
    // Every line appended to an event log, under the path it was opened with.
    std::map<std::string, std::vector<std::string>> logs;

private:
    static std::string Key(std::string_view dosPath);
    std::map<std::string, std::shared_ptr<std::string>> files_;
    std::map<std::string, std::int64_t> lastWritten_;
    std::set<std::string> folders_{""};
};

// A caller's line, and its opener: bytes that arrive at set times, a carrier that can drop, and
// every byte sent. A request for port 0 gives a line that carries nothing.
class FakeLine : public CallerLine, public LineOpener {
public:
    explicit FakeLine(FakeClock& clock) : clock_(clock) {}

    // The caller's keystrokes, arriving once the clock has reached `atSeconds` (now by default).
    void CallerTypes(std::string_view bytes, double atSeconds = -1);
    void HangUpAt(double atSeconds);
    void HangUpNow() { HangUpAt(clock_.Seconds()); }

    CallerLine& OpenLine(const LineRequest& request) override;
    void Send(std::string_view bytes) override;
    // Waiting moves the clock by idleStep, as the real line's wait takes time.
    std::optional<std::uint8_t> WaitForByte(int waitMs) override;
    LineLoss Gone() const override { return found_ ? LineLoss::kHangUp : LineLoss::kNone; }
    LineLoss Look() override;
    void Close() override;
    std::string Describe() const override { return open_ ? "the fake line" : "none"; }
    bool IsOpen() const { return open_; }

    std::string sent;                // every byte transmitted, in order
    std::vector<std::string> sends;  // the same, one entry per send
    int openCalls = 0;
    int closeCalls = 0;
    LineRequest opened;     // the last request
    double idleStep = 0.1;  // how far the clock moves while the door waits for a byte

private:
    struct Arrival {
        double at;
        std::uint8_t byte;
    };
    bool CarrierGone() const;
    bool ByteDue() const;

    FakeClock& clock_;
    std::vector<Arrival> arrivals_;
    std::size_t nextArrival_ = 0;
    double hangUpAt_ = -1;
    bool open_ = false;
    bool found_ = false;  // a send or a wait found the carrier gone
};

// Variables the test sets.
class FakeEnvironment : public Environment {
public:
    std::optional<std::string> Variable(std::string_view name) override;
    std::map<std::string, std::string, std::less<>> variables;
};

// Each piece but the first on a thread of its own, as many at once as the test sets; one by
// default, so that a search runs on the test's thread alone.
class FakeWorkers : public Workers {
public:
    std::size_t Width() const override { return width; }
    // Prepares on the test's thread, once.
    void Start(std::function<void()> prepare) override;
    void Run(std::size_t count, const std::function<void(std::size_t)>& piece) override;
    std::size_t width = 1;
    bool started = false;
    std::size_t jobs = 0;  // the jobs run in more than one piece
};

// All the fakes, wired together.
struct FakePlatform {
    FakeClock clock;
    FakeConsole console;
    FakeSpeaker speaker;
    FakeFiles files;
    FakeLine line{clock};
    FakeEnvironment environment;
    FakeWorkers workers;
    Platform platform{clock, console, speaker, files, line, environment, workers};
};

}  // namespace quivex::platform::fake
