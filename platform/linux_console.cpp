#include "platform/linux_console.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/linux_signals.h"
#include "text/cp437.h"

namespace quivex::platform::host {
namespace {

// PC palette order (black, blue, green, cyan, red, magenta, brown, grey) in ANSI colour numbers.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kKeyWaitMs = 200;
constexpr int kScreenWaitMs = 100;
// No more than a terminal has room for once it reports room at all.
constexpr std::size_t kScreenChunk = 256;

// /dev/tty names no device of its own, so it cannot be compared with the line: ask instead
// whether the descriptor is the terminal that controls this program's session.
bool IsControllingTerminal(int fd) {
    return isatty(fd) == 1 && tcgetsid(fd) == getsid(0);
}

}  // namespace

LinuxConsole::LinuxConsole() = default;

LinuxConsole::~LinuxConsole() {
    if (screenFd_ >= 0 && colour_ != -1) {
        pending_ += "\x1b[0m";
    }
    // The last colour reset is not worth waiting for on a screen the sysop holds.
    if (screenFd_ >= 0 && !pending_.empty()) {
        WriteWatchingTheCall(pending_, 0);
    }
    RestoreKeyboard();
    if (ownedScreenFd_ >= 0) {
        close(ownedScreenFd_);
    }
}

void LinuxConsole::PutGlyph(int row, int column, std::uint8_t byte, int colour) {
    MoveTo(row, column);
    SelectColour(colour);
    pending_ += kCp437Glyphs[byte];
    ++column_;
}

void LinuxConsole::ScrollUp() {
    // The model stays on its bottom row; the terminal moves to a fresh one, scrolling if it must.
    pending_ += "\r\n";
    column_ = 1;
}

void LinuxConsole::Clear() {
    pending_ += "\x1b[H\x1b[2J";
    row_ = 1;
    column_ = 1;
}

void LinuxConsole::ShowCursorAt(int row, int column) {
    MoveTo(row, column);
}

void LinuxConsole::MoveTo(int row, int column) {
    if (row > row_) {
        for (; row_ < row; ++row_) {
            pending_ += "\r\n";
        }
        column_ = 1;
    } else if (row < row_) {
        pending_ += "\x1b[" + std::to_string(row_ - row) + "A";
        row_ = row;
    }
    if (column != column_) {
        // Column 81 is where the terminal waits to wrap after the last column; it is never
        // moved to, only reached by writing column 80.
        pending_ += "\x1b[" + std::to_string(column > 80 ? 80 : column) + "G";
        column_ = column > 80 ? 80 : column;
    }
}

void LinuxConsole::SelectColour(int colour) {
    if (colour == colour_) {
        return;
    }
    const int base = colour >= 8 ? 90 : 30;
    pending_ += "\x1b[0;40;" + std::to_string(base + kAnsiOfPc[colour & 7]) + "m";
    colour_ = colour;
}

void LinuxConsole::Flush() {
    if (screenFd_ >= 0 && !pending_.empty()) {
        if (Caller() == CallerPresence::kNoLine) {
            WriteBlocking(pending_);
        } else {
            WriteWatchingTheCall(pending_, kScreenWaitMs);
        }
    }
    pending_.clear();
}

CallerPresence LinuxConsole::Caller() const {
    return caller_ ? caller_() : CallerPresence::kNoLine;
}

// A screen the sysop holds blocks the write until a signal from the board interrupts it. The
// local screen is best effort: a closed terminal must not stop the door.
void LinuxConsole::WriteBlocking(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size() && !HangupSignalled()) {
        const ssize_t n = write(screenFd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

// Written only as far as the terminal has room, so that a held screen keeps the door in a wait
// that still sees the board's signals and the caller hanging up. Once the caller has gone, the
// sysop's screen still shows what the door goes on to show, but no longer waits for room.
void LinuxConsole::WriteWatchingTheCall(const std::string& bytes, int waitMs) {
    std::size_t done = 0;
    while (done < bytes.size() && !HangupSignalled()) {
        const int wait = Caller() == CallerPresence::kGone ? 0 : waitMs;
        pollfd screen{screenFd_, POLLOUT, 0};
        const int ready = poll(&screen, 1, wait);
        if ((ready < 0 && errno != EINTR) || (ready == 0 && wait == 0)) {
            return;
        }
        if (ready <= 0) {
            continue;
        }
        if ((screen.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            return;
        }
        const std::size_t chunk = std::min(bytes.size() - done, kScreenChunk);
        const ssize_t n = write(screenFd_, bytes.data() + done, chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

void LinuxConsole::Bell() {
    pending_ += '\a';
    Flush();
}

void LinuxConsole::LeaveStandardIo() {
    Flush();
    screenFd_ = -1;
    if (IsControllingTerminal(0) || IsControllingTerminal(1)) {
        return;  // started as a board's pseudo-terminal starts a door: the sysop has no screen
    }
    const int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        return;
    }
    ownedScreenFd_ = tty;
    screenFd_ = tty;
}

void LinuxConsole::MakeKeyboardRaw() {
    keyboardRaw_ = true;
    termios settings{};
    if (tcgetattr(0, &settings) != 0) {
        return;  // not a terminal: a script is typing
    }
    savedKeyboard_ = settings;
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &settings);
}

void LinuxConsole::RestoreKeyboard() {
    if (savedKeyboard_) {
        tcsetattr(0, TCSANOW, &*savedKeyboard_);
        savedKeyboard_.reset();
    }
}

int LinuxConsole::ReadKey() {
    for (;;) {
        const int byte = ReadByte();
        if (byte < 0x80) {
            return byte;
        }
        // The terminal types UTF-8; the door thinks in code page 437.
        if (const std::optional<char> key = Cp437OfKey(byte)) {
            return static_cast<unsigned char>(*key);
        }
    }
}

std::optional<char> LinuxConsole::Cp437OfKey(int lead) {
    std::string sequence(1, static_cast<char>(lead));
    const std::size_t length = Utf8SequenceLength(static_cast<unsigned char>(lead));
    while (sequence.size() < length) {
        const int next = ReadByte();
        if (next < 0) {
            return std::nullopt;
        }
        sequence += static_cast<char>(next);
    }
    const std::optional<Utf8Character> character = FirstUtf8Character(sequence);
    return character ? Cp437OfCharacter(character->code) : std::nullopt;
}

int LinuxConsole::ReadByte() {
    Flush();
    if (!keyboardRaw_) {
        MakeKeyboardRaw();
    }
    for (;;) {
        if (HangupSignalled()) {
            return kKeyboardGone;
        }
        pollfd keyboard{0, POLLIN, 0};
        const int ready = poll(&keyboard, 1, kKeyWaitMs);
        if (ready <= 0) {
            continue;
        }
        unsigned char byte = 0;
        const ssize_t n = read(0, &byte, 1);
        if (n == 1) {
            return byte;
        }
        if (n == 0) {
            return kKeyboardEnded;
        }
        if (errno == EINTR || errno == EAGAIN) {
            continue;
        }
        return kKeyboardGone;  // the terminal itself has gone
    }
}

}  // namespace quivex::platform::host
