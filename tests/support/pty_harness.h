#pragma once

// Runs the real quivex binary the way a board does: in a pseudo-terminal of its own (the sysop's
// screen and keyboard), in the board's folder, optionally with a second pseudo-terminal or a
// socket as the caller's line. The sysop's screen is decoded by libvterm, so a test reads it as a
// person would.

#include <termios.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/descriptor_io.h"
#include "tests/support/door_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/terminal_settings.h"

struct VTerm;
struct VTermScreen;

namespace quivex::testing {

// Every wait of the harness gives up after this long: only a broken program ever reaches it.
inline constexpr Millis kWaitLimit{5000};

// A board on disk: QUIVEX.CFG in its folder, and, when written, TRIBBS.SYS beside it and
// MWORK/USERS.DAT under it. The folder and all it holds go away with the object.
class TempBoard {
public:
    const std::filesystem::path& Folder() const { return folder_.Path(); }

    // QUIVEX.CFG of the given fields, one to a line, each line ended with CR LF.
    void WriteConfig(const std::vector<std::string>& fields);
    // The board's main folder and drop-file folder are both this folder; callers with at least
    // `secSearchLevel` may make security searches; no port group, default colours.
    void WriteStandardConfig(std::string_view secSearchLevel = "10");
    void WriteDropFile(const DropFileValues& values);
    void WriteUsers(const std::vector<TestUser>& users);
    // Any file, by its path relative to the folder.
    void WriteFile(const std::filesystem::path& relative, std::string_view bytes);

private:
    ScratchFolder folder_{"quivex-board"};
};

// Boards on which the door stops during its start-up.
void NoConfigFile(TempBoard& board);           // nothing at all in the folder
void NoDropFile(TempBoard& board);             // the configuration alone
void SeventeenLineDropFile(TempBoard& board);  // a TRIBBS.SYS without its 18th line

// The colour number of a PC text screen (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 grey, 8-15 their bright forms) that a cell's foreground shows.
inline constexpr int kDefaultColour = -1;  // no colour was ever selected for the cell
inline constexpr int kMixedColours = -2;

struct ScreenCell {
    std::string text;  // the glyph as UTF-8; a blank for a cell never written
    int colour = kDefaultColour;
    bool written = false;  // false for a cell that is empty (never written, or erased)
};

// How a terminal reads the bytes above 126: as UTF-8 (the sysop's terminal), or each as the
// glyph of code page 437 (an ANSI-BBS caller's terminal, which the door writes for).
enum class Charset { kUtf8, kCp437 };

// A terminal of 80 columns, 25 rows unless said otherwise, that the program's output is fed to.
class TerminalScreen {
public:
    static constexpr int kRows = 25;
    static constexpr int kColumns = 80;

    explicit TerminalScreen(Charset charset = Charset::kUtf8, int rows = kRows);
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    void Feed(std::string_view bytes);

    // Rows and columns count from 1 at the top left.
    ScreenCell Cell(int row, int column) const;
    // The row's glyphs as UTF-8, without the blanks at its end.
    std::string RowText(int row) const;
    // The first row that holds `text`, or 0 when none does.
    int RowWith(std::string_view text) const;
    bool Shows(std::string_view text) const { return RowWith(text) != 0; }
    // The colour of every written cell of the row, kMixedColours when they differ, or
    // kDefaultColour for a row with nothing written.
    int RowColour(int row) const;
    // How many cells of the screen show text in `colour`.
    int CellsInColour(int colour) const;
    // The cursor as {row, column}.
    std::pair<int, int> Cursor() const;
    // Bells the terminal has been sent.
    int Bells() const { return bells_; }
    // The rows that hold anything, top to bottom.
    std::vector<std::string> NonBlankRows() const;
    // Every row that holds anything, numbered, for failure messages.
    std::string Dump() const;

private:
    static int OnBell(void* user);

    Charset charset_;
    int rows_;
    ::VTerm* vt_ = nullptr;
    ::VTermScreen* screen_ = nullptr;
    int bells_ = 0;
};

// What the door shows its users.
inline constexpr char kLongPrompt[] =
    "Enter [Name], [$Alias], [@City], [#Sec[+-]], <H>elp, <Q>uit:";
inline constexpr char kShortPrompt[] = "Enter [Name], [$Alias], [@City], <H>elp, <Q>uit:";
inline constexpr char kQuitFarewell[] = "Thanks for using Quivex, Returning to ";
inline constexpr char kMorePrompt[] = "More[Y/n]?";
// The one line, in the listing's colour, of a search that lists nobody.
inline constexpr char kNoMatchingUsers[] = "No matching users found.";
// The column header above every listing.
inline const std::string kColumnHeader =
    std::string(3, ' ') + "Name" + std::string(16, ' ') + "Alias" + std::string(16, ' ') + "From" +
    std::string(17, ' ') + "Last" + std::string(3, ' ') + "Sec";

// The bytes as a code page 437 terminal shows them, in UTF-8: ASCII and the controls as they
// are, every other byte as its glyph.
std::string Cp437AsUtf8(std::string_view bytes);

// The listing's line for a user: name, alias and city each filled or cut to 21 columns, the last
// call to 8, a blank, then Out, Del or the security level.
std::string ResultLineOf(const TestUser& user);

// The farewell line that ends a session, as the sysop sees it on `row`: the message filled with
// blanks to 76 columns, all of it in magenta, and nothing written after it.
::testing::AssertionResult ShowsFarewellLine(const TerminalScreen& screen, int row,
                                             std::string_view message);

// Whether `actual` is `expected` byte for byte; a failure shows where they part, escaped.
::testing::AssertionResult SameBytes(std::string_view expected, std::string_view actual);

// Our end of a byte stream whose other end is a program: what is typed goes to the program;
// what it sends is kept in order and shown on an 80x25 terminal.
class StreamEnd {
public:
    explicit StreamEnd(Charset charset) : screen_(charset) {}
    virtual ~StreamEnd() = default;
    StreamEnd(const StreamEnd&) = delete;
    StreamEnd& operator=(const StreamEnd&) = delete;

    virtual void Type(std::string_view bytes) = 0;

    // Waits until `bytes` arrive after what the previous such wait found; false at the deadline
    // or when the stream has ended without them.
    bool WaitFor(std::string_view bytes, Millis limit = kWaitLimit);
    // The same for whichever of `texts` arrives first: its index, or nothing at the deadline or
    // when the stream has ended without any.
    std::optional<std::size_t> WaitForAny(const std::vector<std::string_view>& texts,
                                          Millis limit = kWaitLimit);
    // Waits until the decoded screen satisfies `ready`; false at the deadline or when the
    // stream has ended without it.
    bool WaitUntil(const std::function<bool(const TerminalScreen&)>& ready,
                   Millis limit = kWaitLimit);
    bool WaitForText(std::string_view text, Millis limit = kWaitLimit);
    // True when nothing at all arrives for `quiet`.
    bool StaysQuiet(Millis quiet);

    // Every byte received so far.
    const std::string& Received() const { return received_; }
    const TerminalScreen& Screen() const { return screen_; }
    // The screen, for failure messages.
    std::string Dump() const { return screen_.Dump(); }

protected:
    // Appends what has arrived, waiting up to `waitMs` for its first byte; false once the stream
    // has ended.
    virtual bool ReadMore(int waitMs, std::string& into) = 0;
    // Takes in what has arrived (see ReadMore), unless the stream has ended.
    void Pump(int waitMs);
    // Takes in everything to the end of the stream; false at the deadline.
    bool PumpToEnd(Millis limit);
    bool Ended() const { return ended_; }

private:
    std::string received_;
    std::size_t mark_ = 0;
    bool ended_ = false;
    TerminalScreen screen_;
};

// A program in a new pseudo-terminal of 80x25 that is its controlling terminal, started in
// `folder` with the given arguments and extra environment (inherited QUIVEX_ settings are
// dropped). Its standard input, output and error are that terminal, each unless a device is named
// for it or standard error is kept apart on a pipe; and it inherits the test's descriptors named
// in `handedOver`, at their own numbers, as a board hands a door its caller's socket. The
// program is the door unless another is named. The child is killed and reaped with the object
// if it is still running then.
class PtySession : public StreamEnd {
public:
    struct Launch {
        std::filesystem::path folder{};
        std::vector<std::string> args{};
        std::vector<std::pair<std::string, std::string>> environment{};
        // One device named for input and output is opened once for both, as a board opens its
        // line.
        std::string standardInput{};
        std::string standardOutput{};
        std::string standardError{};
        bool standardErrorApart = false;  // in place of standardError
        std::vector<int> handedOver{};
        std::vector<int> blocked{};  // signals blocked at the start
        std::filesystem::path program = QUIVEX_BINARY;
        Charset charset = Charset::kUtf8;
    };

    explicit PtySession(const Launch& launch);

    // Types on the terminal's keyboard.
    void Type(std::string_view bytes) override;
    // Waits until the program reads the keyboard key by key (no line editing, no echo by the
    // terminal): before that, typed keys would be echoed and held back by the terminal itself.
    bool WaitForRawKeyboard(Millis limit = kWaitLimit);
    // Waits for the program to end and takes in all it wrote; kRunning at the deadline.
    ExitStatus WaitForExit(Millis limit = kWaitLimit);
    void Signal(int signal);
    // The program's process, for looking at it in /proc.
    pid_t Pid() const { return child_->Pid(); }
    // The pseudo-terminal hangs up: its master side is closed.
    void HangUp();

    // Every byte the program has written to its terminal.
    const std::string& Output() const { return Received(); }
    // What the program wrote to its standard error when that was kept apart.
    const std::string& StandardError() const { return standardError_; }
    // The terminal's settings before the program started, and now.
    const termios& SettingsBefore() const { return before_; }
    termios SettingsNow() const;

private:
    bool ReadMore(int waitMs, std::string& into) override;
    // Makes the pipe whose reading end errorPipe_ keeps; returns its writing end.
    OwnedFd ErrorPipe();

    OwnedFd master_;
    OwnedFd errorPipe_;
    bool errorEnded_ = false;
    termios before_{};
    std::string standardError_;
    // Last, so that it goes first: the program never sees its terminal hang up.
    std::unique_ptr<ChildProcess> child_;
};

// The caller's end of a modem line: a pseudo-terminal whose other side the program opens as its
// serial device (give DevicePath() as QUIVEX_COMn). The test keeps a descriptor of the device
// open too, to look at its settings. What arrives is shown as a caller's terminal shows it.
class CallerLine : public StreamEnd {
public:
    CallerLine();

    const std::string& DevicePath() const { return devicePath_; }
    // The line's settings as the program finds and leaves them.
    termios Settings() const;

    void Type(std::string_view bytes) override;
    // Once the program has ended: lets go of the device and takes in everything it sent, to the
    // end of the stream.
    const std::string& ReceivedToEnd(Millis limit = kWaitLimit);
    // The caller hangs up: the line is gone for the program.
    void HangUp();

private:
    bool ReadMore(int waitMs, std::string& into) override;

    std::string devicePath_;
    OwnedFd master_;
    OwnedFd device_;
};

// The caller's end of a connected stream socket whose other end the board hands the program
// (give DoorEnd() in PtySession::Launch::handedOver and as DOOR32.SYS line 2). What arrives is
// shown as a caller's terminal shows it.
class CallerSocket : public StreamEnd {
public:
    explicit CallerSocket(SocketKind kind);

    int DoorEnd() const { return doorEnd_.Get(); }
    // Once the program has started with its copy, the test lets go of its own, so that the
    // program's end closes when the program ends.
    void DoorEndHandedOver() { doorEnd_.Close(); }

    void Type(std::string_view bytes) override;
    // Once the program has ended: takes in everything it sent, to the end of the stream.
    const std::string& ReceivedToEnd(Millis limit = kWaitLimit);
    // The caller hangs up: the connection ends for the program.
    void HangUp() { socket_.Close(); }
    // The caller's close resets the connection instead of ending the stream.
    void Reset();
    // The caller ends its sending half and goes on reading.
    void HalfClose();

private:
    explicit CallerSocket(SocketEnds ends);
    bool ReadMore(int waitMs, std::string& into) override;

    OwnedFd socket_;
    OwnedFd doorEnd_;
};

}  // namespace quivex::testing
