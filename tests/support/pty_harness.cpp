/*
 * Runs a program on a pseudo-terminal, plays the far end of its lines and turns what it writes
 * into a screen that tests can question. Pump asks the concrete stream end to append new bytes,
 * then feeds just those bytes to the terminal emulator, so the raw stream and the screen keep
 * step. The waits are loops of pumps against a deadline; between them nothing is read. Waits for
 * bytes search the raw stream from a mark that moves past each match, while waits for the screen
 * look at its present cells. The board helpers write the files a program finds in its folder.
 */
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vterm.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/pty_harness.h"
#include "text/cp437.h"

namespace quivex::testing {
namespace {

namespace fs = std::filesystem;
// ANSI colour numbers in PC palette order, inverted: the PC colour that ANSI colour n shows.
constexpr std::array<int, 8> kPcOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// A new pseudo-terminal master, not inherited by the program; its device's path in `path`.
int OpenMaster(std::string& path) {
    const int master = open("/dev/ptmx", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) {
        ThrowSystemError("cannot open /dev/ptmx");
    }
    std::array<char, 128> name{};
    // The device can be opened only after it has been granted and unlocked, so both come before
    // its name is handed out.
    if (grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name.data(), name.size()) != 0) {
        // The master is still a bare number here with no owner, so it has to be closed by hand
        // before the throw.
        close(master);
        ThrowSystemError("cannot make a pseudo-terminal");
    }
    path = name.data();
    return master;
}

// The device, not inherited by the program.
int OpenDevice(const std::string& path) {
    // Without O_NOCTTY a test process that leads a session but has no terminal could acquire this
    // one as its controlling terminal, and would then receive the hangup meant for the program.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        ThrowSystemError("cannot open " + path);
    }
    return fd;
}

// The device named for one of the program's standard descriptors; none (the terminal) for an
// empty name.
OwnedFd StandardDevice(const std::string& path) {
    return path.empty() ? OwnedFd() : OwnedFd(OpenDevice(path));
}

// Encodes one code point in one to four bytes: the first byte carries the length and the high
// bits, each further byte six bits. U+2588 takes three bytes: 0x2588 >> 12 is 2, giving E2, the
// middle six bits are 0x16, giving 96, and the low six are 0x08, giving 88.
std::string Utf8(std::uint32_t code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// Compares the RGB members alone, so both colours must already be in RGB form; an indexed colour
// has to be converted first.
bool SameRgb(const VTermColor& a, const VTermColor& b) {
    return a.rgb.red == b.rgb.red && a.rgb.green == b.rgb.green && a.rgb.blue == b.rgb.blue;
}

// Makes bytes readable in a failure message, such as \x07 for a bell. Quotes and backslashes pass
// unchanged, so the result is for reading and cannot be parsed back without doubt.
std::string Escaped(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 27) {
            out += "ESC";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte < 32 || byte >= 127) {
            std::array<char, 8> code{};
            std::snprintf(code.data(), code.size(), "\\x%02X", byte);
            out += code.data();
        } else {
            out += c;
        }
    }
    return '"' + out + '"';
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void TempBoard::WriteFile(const fs::path& relative, std::string_view bytes) {
    // The path must be relative, because joining an absolute one would replace the board's folder
    // altogether.
    const fs::path path = Folder() / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened is caught here too, since writing to an unopened stream
    // marks it as failed.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void TempBoard::WriteConfig(const std::vector<std::string>& fields) {
    WriteFile("QUIVEX.CFG", DosLines(fields));
}

void TempBoard::WriteStandardConfig(std::string_view secSearchLevel) {
    WriteConfig({Folder().string(), Folder().string(), std::string(secSearchLevel)});
}

void TempBoard::WriteDropFile(const DropFileValues& values) {
    WriteFile("TRIBBS.SYS", DropFileText(values));
}

void TempBoard::WriteUsers(const std::vector<TestUser>& users) {
    WriteFile(fs::path("MWORK") / "USERS.DAT", UsersFileBytes(users));
}

// The missing file is the whole set-up, so there is nothing to do; the signature matches the two
// set-ups below.
void NoConfigFile(TempBoard&) {}

void NoDropFile(TempBoard& board) {
    board.WriteStandardConfig();
}

void SeventeenLineDropFile(TempBoard& board) {
    board.WriteStandardConfig();
    std::vector<std::string> lines = DropFileLines({});
    // Removing the last line leaves the others in their places, so the file differs from the
    // default one in its line count alone.
    lines.pop_back();
    board.WriteFile("TRIBBS.SYS", DosLines(lines));
}

// ---------------------------------------------------------------------------------------------

TerminalScreen::TerminalScreen(Charset charset, int rows) : charset_(charset), rows_(rows) {
    vt_ = vterm_new(rows_, kColumns);
    // The emulator is given UTF-8 for either charset, because Feed converts CP437 bytes before
    // they get here.
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // The emulator keeps a pointer to this table and no copy, so the table must outlive every
    // screen. One table serves them all, as each screen registers itself as the user pointer.
    static const VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks c{};
        c.bell = &TerminalScreen::OnBell;
        return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
}

TerminalScreen::~TerminalScreen() {
    // This frees the screen layer obtained from the emulator as well, so screen_ needs no release
    // of its own.
    vterm_free(vt_);
}

// Called by the emulator while it is being fed; the user pointer is the screen that registered,
// and returning 1 says the bell was handled.
int TerminalScreen::OnBell(void* user) {
    ++static_cast<TerminalScreen*>(user)->bells_;
    return 1;
}

void TerminalScreen::Feed(std::string_view bytes) {
    // The converted text needs an owner that lives until the write, since utf8 is only a view of
    // it. In CP437 each byte is a character by itself, so a chunk may be cut anywhere.
    const std::string glyphs = charset_ == Charset::kCp437 ? Cp437AsUtf8(bytes) : std::string();
    const std::string_view utf8 = charset_ == Charset::kCp437 ? glyphs : bytes;
    if (!utf8.empty()) {
        vterm_input_write(vt_, utf8.data(), utf8.size());
    }
}

// Rows and columns count from 1 here and from 0 in the emulator. A cell that was never written
// reads as a blank with `written` false, which tells it from a blank the program sent. A cell in
// the default foreground, or in a colour outside the 16 of the palette, keeps the colour
// ScreenCell starts with.
ScreenCell TerminalScreen::Cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    ScreenCell result;
    result.written = cell.chars[0] != 0;
    // A cell holds a base character and any combining ones after it, ended by a zero unless the
    // array is full.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
        result.text += Utf8(cell.chars[i]);
    }
    if (!result.written) {
        result.text = " ";
    }
    VTermColor fg = cell.fg;
    if (VTERM_COLOR_IS_DEFAULT_FG(&fg)) {
        return result;
    }
    int index = -1;
    if (VTERM_COLOR_IS_INDEXED(&fg)) {
        index = fg.indexed.idx;
    } else {
        // A colour held as RGB has lost its number, so it is looked up among the 16 palette
        // entries, each converted to RGB first; the lowest matching entry wins.
        VTermState* state = vterm_obtain_state(vt_);
        for (int i = 0; i < 16 && index < 0; ++i) {
            VTermColor entry{};
            vterm_state_get_palette_color(state, i, &entry);
            vterm_screen_convert_color_to_rgb(screen_, &entry);
            if (SameRgb(entry, fg)) {
                index = i;
            }
        }
    }
    if (index >= 0 && index < 16) {
        // The low three bits choose the hue and bit 8 the bright half, which both numberings
        // share. ANSI 9, bright red, gives kPcOfAnsi[1] + 8 = 4 + 8 = 12.
        result.colour = kPcOfAnsi[static_cast<std::size_t>(index & 7)] + (index & 8);
    }
    return result;
}

std::string TerminalScreen::RowText(int row) const {
    std::string text;
    for (int column = 1; column <= kColumns; ++column) {
        text += Cell(row, column).text;
    }
    // For a row of blanks the search gives npos, and npos + 1 wraps to 0, so the result is empty.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Gives the topmost row that holds the text, or 0, which is no row because rows count from 1. Each
// row is searched by itself, so a text that wraps onto the next row is not found.
int TerminalScreen::RowWith(std::string_view text) const {
    for (int row = 1; row <= rows_; ++row) {
        if (RowText(row).find(text) != std::string::npos) {
            return row;
        }
    }
    return 0;
}

// Written blanks count towards the colour although nothing of them is visible; unwritten cells do
// not. A row with no written cell gives kDefaultColour, and the first cell that differs settles on
// kMixedColours.
int TerminalScreen::RowColour(int row) const {
    int colour = kDefaultColour;
    bool seen = false;
    for (int column = 1; column <= kColumns; ++column) {
        const ScreenCell cell = Cell(row, column);
        if (!cell.written) {
            continue;
        }
        if (seen && cell.colour != colour) {
            return kMixedColours;
        }
        colour = cell.colour;
        seen = true;
    }
    return colour;
}

int TerminalScreen::CellsInColour(int colour) const {
    int count = 0;
    for (int row = 1; row <= rows_; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
            const ScreenCell cell = Cell(row, column);
            count += cell.written && cell.colour == colour ? 1 : 0;
        }
    }
    return count;
}

std::pair<int, int> TerminalScreen::Cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
    return {position.row + 1, position.col + 1};
}

std::vector<std::string> TerminalScreen::NonBlankRows() const {
    std::vector<std::string> rows;
    for (int row = 1; row <= rows_; ++row) {
        std::string text = RowText(row);
        if (!text.empty()) {
            rows.push_back(std::move(text));
        }
    }
    return rows;
}

// Empty rows are left out but the others keep their real numbers, so a gap in the numbers shows
// where the blank rows are.
std::string TerminalScreen::Dump() const {
    std::ostringstream out;
    out << "screen (cursor at row " << Cursor().first << ", column " << Cursor().second << "):\n";
    for (int row = 1; row <= rows_; ++row) {
        const std::string text = RowText(row);
        if (!text.empty()) {
            out << (row < 10 ? " " : "") << row << " |" << text << "|\n";
        }
    }
    return out.str();
}

std::string Cp437AsUtf8(std::string_view bytes) {
    std::string glyphs;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x7F pass unchanged so that escape sequences, line ends and bells still act
        // on the emulator. From 0x7F on each byte becomes its glyph; sent raw, such bytes would be
        // read as pieces of UTF-8 sequences.
        if (byte < 0x7F) {
            glyphs += c;
        } else {
            glyphs += kCp437Glyphs[byte];
        }
    }
    return glyphs;
}

// Builds the line expected for a user: three columns of 21 and one of 8, each cut or padded to its
// exact width, then a blank, so the status starts at column 73. The out flag wins over the delete
// flag, and the level shows only when neither is set.
std::string ResultLineOf(const TestUser& user) {
    const auto column = [](const std::string& text, std::size_t width) {
        std::string cell = text.substr(0, std::min(text.size(), width));
        return cell + std::string(width - cell.size(), ' ');
    };
    const std::string status = user.outFlag != 0   ? "Out"
                               : user.delFlag != 0 ? "Del"
                                                   : std::to_string(user.level);
    return column(user.name, 21) + column(user.alias, 21) + column(user.city, 21) +
           column(user.lastCall, 8) + " " + status;
}

::testing::AssertionResult ShowsFarewellLine(const TerminalScreen& screen, int row,
                                             std::string_view message) {
    constexpr int kWidth = 76;
    constexpr int kMagenta = 5;
    // The loop goes one column past the width: columns 1 to 76 must be written, with blanks once
    // the message is used up, and column 77 must be untouched, which shows that the padding ends
    // where it should.
    for (int column = 1; column <= kWidth + 1; ++column) {
        const ScreenCell cell = screen.Cell(row, column);
        const auto index = static_cast<std::size_t>(column - 1);
        const std::string wanted(1, index < message.size() ? message[index] : ' ');
        if (column > kWidth) {
            if (cell.written) {
                return ::testing::AssertionFailure()
                       << "column " << column << " of row " << row << " is written\n"
                       << screen.Dump();
            }
        } else if (!cell.written || cell.text != wanted || cell.colour != kMagenta) {
            return ::testing::AssertionFailure()
                   << "column " << column << " of row " << row << " shows '" << cell.text
                   << "' in colour " << cell.colour << (cell.written ? "" : " (empty)") << ", not '"
                   << wanted << "' in magenta\n"
                   << screen.Dump();
        }
    }
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------------------------

::testing::AssertionResult SameBytes(std::string_view expected, std::string_view actual) {
    if (expected == actual) {
        return ::testing::AssertionSuccess();
    }
    std::size_t at = 0;
    // Stops at the first difference or at the end of the shorter text, so "abc" against "abcd"
    // parts at offset 3. The offset never exceeds either size, which keeps the substr calls below
    // within range.
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) {
        ++at;
    }
    constexpr std::size_t kContext = 40;
    const std::size_t from = at > kContext ? at - kContext : 0;
    return ::testing::AssertionFailure()
           << "the bytes part at offset " << at << " (expected " << expected.size()
           << " bytes, got " << actual.size()
           << ")\n  before: " << Escaped(expected.substr(from, at - from))
           << "\nexpected: " << Escaped(expected.substr(at, kContext))
           << "\n     got: " << Escaped(actual.substr(at, kContext));
}

// ---------------------------------------------------------------------------------------------

bool StreamEnd::WaitFor(std::string_view bytes, Millis limit) {
    return WaitForAny({bytes}, limit).has_value();
}

// The match that comes earliest in the stream wins, whatever its place in the list; two texts
// found at the same offset go to the one listed first. A match moves the mark past itself, so the
// next wait sees only later bytes. When the wait runs out the mark stays, and the same bytes can
// be searched again.
std::optional<std::size_t> StreamEnd::WaitForAny(const std::vector<std::string_view>& texts,
                                                 Millis limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        std::optional<std::size_t> first;
        std::size_t firstAt = std::string::npos;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::size_t at = received_.find(texts[i], mark_);
            // A text that is not found gives npos, which is never below firstAt, so it cannot be
            // chosen.
            if (at < firstAt) {
                first = i;
                firstAt = at;
            }
        }
        if (first) {
            mark_ = firstAt + texts[*first].size();
            return first;
        }
        // Tested after the search, so bytes brought by the last pump are still looked at before
        // the wait gives up.
        if (ended_ || RemainingMs(deadline) == 0) {
            return std::nullopt;
        }
        Pump(std::min(RemainingMs(deadline), 100));
    }
}

bool StreamEnd::WaitUntil(const std::function<bool(const TerminalScreen&)>& ready, Millis limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        // Bytes already waiting are taken in before the question is asked, so even a limit of zero
        // judges an up-to-date screen.
        Pump(0);
        if (ready(screen_)) {
            return true;
        }
        if (ended_ || RemainingMs(deadline) == 0) {
            return false;
        }
        Pump(std::min(RemainingMs(deadline), 100));
    }
}

bool StreamEnd::WaitForText(std::string_view text, Millis limit) {
    // The screen has no mark: text that already stands there satisfies the wait at once, and text
    // erased before a check is missed. The mark for raw bytes does not move either.
    return WaitUntil([text](const TerminalScreen& screen) { return screen.Shows(text); }, limit);
}

// Bytes that arrived earlier but were not yet read count as noise, so pending output should be
// pumped first. A stream that ends without sending more counts as quiet.
bool StreamEnd::StaysQuiet(Millis quiet) {
    const std::size_t had = received_.size();
    const auto deadline = Clock::now() + quiet;
    while (!ended_ && received_.size() == had && RemainingMs(deadline) > 0) {
        Pump(RemainingMs(deadline));
    }
    return received_.size() == had;
}

bool StreamEnd::PumpToEnd(Millis limit) {
    const auto deadline = Clock::now() + limit;
    while (!ended_ && RemainingMs(deadline) > 0) {
        Pump(RemainingMs(deadline));
    }
    return ended_;
}

void StreamEnd::Pump(int waitMs) {
    if (ended_) {
        return;
    }
    const std::size_t had = received_.size();
    // New bytes are appended after `had`, and the screen gets them even when the same read reports
    // the end. After that the stream is not read again.
    ended_ = !ReadMore(waitMs, received_);
    screen_.Feed(std::string_view(received_).substr(had));
}

// ---------------------------------------------------------------------------------------------

PtySession::PtySession(const Launch& launch) : StreamEnd(launch.charset) {
    std::string slavePath;
    master_ = OwnedFd(OpenMaster(slavePath));
    const winsize size{TerminalScreen::kRows, TerminalScreen::kColumns, 0, 0};
    ioctl(master_.Get(), TIOCSWINSZ, &size);
    // Read before the program starts, so these are the settings it finds and not ones it has
    // changed.
    if (tcgetattr(master_.Get(), &before_) != 0) {
        ThrowSystemError("cannot read the terminal's settings");
    }
    // The device is open from before the start on, so that its master never sees it closed
    // until the program has ended.
    const OwnedFd slave(OpenDevice(slavePath));
    // Equal names mean one device for input and output, opened once and shared; two opens would
    // give each its own status flags. When both names are empty, both fall back to the terminal.
    const bool oneLine = launch.standardOutput == launch.standardInput;
    const OwnedFd input = StandardDevice(launch.standardInput);
    const OwnedFd output = oneLine ? OwnedFd() : StandardDevice(launch.standardOutput);
    const OwnedFd error =
        launch.standardErrorApart ? ErrorPipe() : StandardDevice(launch.standardError);
    // A closed descriptor stands for "no device named" and is replaced by the terminal. The
    // terminal is the controlling one in any case, even when all three standard descriptors lead
    // elsewhere.
    const auto orTerminal = [&slave](const OwnedFd& device) {
        return device.IsOpen() ? device.Get() : slave.Get();
    };
    child_ = std::make_unique<ChildProcess>(
        ChildProcess::Start{.program = launch.program,
                            .args = launch.args,
                            .folder = launch.folder,
                            .environment = launch.environment,
                            .standardInput = orTerminal(input),
                            .standardOutput = orTerminal(oneLine ? input : output),
                            .standardError = orTerminal(error),
                            .controllingTerminal = slave.Get(),
                            .handedOver = launch.handedOver,
                            .blocked = launch.blocked});
}

// Keeps the reading end in the session and returns the writing end, which the constructor holds
// only until it finishes. A copy kept open on this side would stop the pipe from ever reporting
// its end.
OwnedFd PtySession::ErrorPipe() {
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0) {
        ThrowSystemError("cannot make a pipe for standard error");
    }
    errorPipe_ = OwnedFd(ends[0]);
    // Only the reading end becomes non-blocking; the program's end is a separate open file and
    // keeps its blocking writes.
    fcntl(errorPipe_.Get(), F_SETFL, O_NONBLOCK);
    return OwnedFd(ends[1]);
}

void PtySession::Type(std::string_view bytes) {
    if (master_.IsOpen()) {
        WriteAll(master_.Get(), bytes);
    }
}

bool PtySession::ReadMore(int waitMs, std::string& into) {
    // Standard error is drained on each pass without waiting, so a program that writes much to it
    // does not block on a full pipe. Its end is noted apart, as the terminal alone decides whether
    // the stream has ended.
    if (errorPipe_.IsOpen() && !errorEnded_) {
        errorEnded_ = !ReadAvailable(errorPipe_.Get(), 0, standardError_);
    }
    return master_.IsOpen() && ReadAvailable(master_.Get(), waitMs, into);
}

bool PtySession::WaitForRawKeyboard(Millis limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        const termios now = SettingsNow();
        // Both line editing and echo must be off; with either still on, the wait goes on. The pump
        // below keeps taking output meanwhile, so the program can reach this state without
        // stalling on a full terminal.
        if ((now.c_lflag & (ICANON | ECHO)) == 0) {
            return true;
        }
        if (child_->Ended() || RemainingMs(deadline) == 0) {
            return false;
        }
        Pump(std::min(RemainingMs(deadline), kPollStepMs));
    }
}

// One deadline covers three steps: waiting for the program, reading the rest of the terminal and
// reading the rest of standard error. Output is pumped during the first, because a program stuck
// on a full terminal would never exit.
ExitStatus PtySession::WaitForExit(Millis limit) {
    const auto deadline = Clock::now() + limit;
    while (!child_->Ended()) {
        if (RemainingMs(deadline) == 0) {
            return child_->Status();
        }
        Pump(std::min(RemainingMs(deadline), kPollStepMs));
    }
    // The terminal reports the end of the stream once everything written before has been read.
    PumpToEnd(Millis(RemainingMs(deadline)));
    // Another process may still hold the pipe's writing end after the program is gone, so this is
    // bounded by the time left and does not rely on the end coming.
    while (errorPipe_.IsOpen() && !errorEnded_ && RemainingMs(deadline) > 0) {
        errorEnded_ = !ReadAvailable(errorPipe_.Get(), RemainingMs(deadline), standardError_);
    }
    return child_->Status();
}

void PtySession::Signal(int signal) {
    child_->Signal(signal);
}

void PtySession::HangUp() {
    // Closing the master hangs up the terminal: the kernel sends SIGHUP to the session leader it
    // controls. What was received before stays available, and the next pump marks the stream as
    // ended.
    master_.Close();
}

termios PtySession::SettingsNow() const {
    termios now{};
    tcgetattr(master_.Get(), &now);  // a master reports its device's settings
    return now;
}

// ---------------------------------------------------------------------------------------------

CallerLine::CallerLine() : StreamEnd(Charset::kCp437) {
    master_ = OwnedFd(OpenMaster(devicePath_));
    // The line holds its own device open, so a program may open and close it without the master
    // reporting a hangup in between.
    device_ = OwnedFd(OpenDevice(devicePath_));
}

termios CallerLine::Settings() const {
    termios now{};
    // Works only while the line still holds its device, so it must be called before ReceivedToEnd;
    // a failed read is recorded as a test failure and the test goes on.
    if (!device_.IsOpen() || tcgetattr(device_.Get(), &now) != 0) {
        ADD_FAILURE() << "the caller line's settings cannot be read: " << std::strerror(errno);
    }
    return now;
}

void CallerLine::Type(std::string_view bytes) {
    if (master_.IsOpen()) {
        WriteAll(master_.Get(), bytes);
    }
}

bool CallerLine::ReadMore(int waitMs, std::string& into) {
    return master_.IsOpen() && ReadAvailable(master_.Get(), waitMs, into);
}

const std::string& CallerLine::ReceivedToEnd(Millis limit) {
    // The line's own hold must go first, or the master would not report the end and the whole
    // limit would be waited out.
    device_.Close();
    PumpToEnd(limit);
    return Received();
}

void CallerLine::HangUp() {
    master_.Close();
}

// ---------------------------------------------------------------------------------------------

CallerSocket::CallerSocket(SocketKind kind) : CallerSocket(ConnectSockets(kind)) {}

CallerSocket::CallerSocket(SocketEnds ends)
    : StreamEnd(Charset::kCp437), socket_(ends.caller), doorEnd_(ends.door) {
    // Both ends already have owners at this point, so if just one is open it is closed when the
    // constructor throws.
    if (!socket_.IsOpen() || !doorEnd_.IsOpen()) {
        ThrowSystemError("cannot connect the caller's socket");
    }
}

void CallerSocket::Type(std::string_view bytes) {
    if (socket_.IsOpen()) {
        WriteAll(socket_.Get(), bytes);
    }
}

bool CallerSocket::ReadMore(int waitMs, std::string& into) {
    return socket_.IsOpen() && ReadAvailable(socket_.Get(), waitMs, into);
}

// Unlike the pseudo-terminal line, this closes nothing itself: unless the door's end has been
// closed or shut down, the limit is waited out.
const std::string& CallerSocket::ReceivedToEnd(Millis limit) {
    PumpToEnd(limit);
    return Received();
}

void CallerSocket::Reset() {
    // The option needs the descriptor while it is still open, so it is set before the hangup.
    ResetOnClose(socket_.Get());
    HangUp();
}

void CallerSocket::HalfClose() {
    // Ends only the caller's sending side: the door reads an end of input, while what it still
    // sends can be received.
    shutdown(socket_.Get(), SHUT_WR);
}

}  // namespace quivex::testing
