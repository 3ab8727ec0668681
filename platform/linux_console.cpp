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

// /dev/tty names no device of its own, so it cannot be compared with the line: ask instead
// whether the descriptor is the terminal that controls this program's session.
bool IsControllingTerminal(int fd) {
    return isatty(fd) == 1 && tcgetsid(fd) == getsid(0);
}

}  // namespace

// The sysop's screen is the door's controlling terminal, whether standard output is that
// terminal or not; never a pipe or a file on standard output, where nobody may be reading. Its
// descriptor is the door's own, so that it can be written without waiting.
LinuxConsole::LinuxConsole() {
    const int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (tty >= 0) {
        ownedScreenFd_ = tty;
        screenFd_ = tty;
    }
}

LinuxConsole::~LinuxConsole() {
    if (screenFd_ >= 0 && colour_ != -1) {
        pending_ += "\x1b[0m";
    }
    // The last colour reset is not worth waiting for on a screen the sysop holds.
    screenStalled_ = true;
    Flush();
    RestoreKeyboard();
    CloseOwnedScreen();
}

void LinuxConsole::CloseOwnedScreen() {
    if (ownedScreenFd_ >= 0) {
        close(ownedScreenFd_);
        ownedScreenFd_ = -1;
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
        WriteToScreen(pending_);
    }
    pending_.clear();
}

// Written only as far as the screen takes it: what it has no room for within kScreenWaitMs is
// dropped, and the writes after that do not wait until it takes bytes again. So a screen the
// sysop holds (Ctrl-S) or nobody reads never holds the caller's session; a closed terminal must
// not stop the door either.
void LinuxConsole::WriteToScreen(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size() && !HangupSignalled()) {
        const ssize_t n = write(screenFd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            screenStalled_ = false;
        } else if (n < 0 && errno == EAGAIN && !screenStalled_) {
            pollfd screen{screenFd_, POLLOUT, 0};
            screenStalled_ = poll(&screen, 1, kScreenWaitMs) == 0;
        } else if (n >= 0 || errno != EINTR) {
            return;  // no room while stalled, or a terminal that has gone
        }
    }
}

void LinuxConsole::Bell() {
    pending_ += '\a';
    Flush();
}

// Started as a board's pseudo-terminal starts a door, the controlling terminal is the caller's
// line: the sysop has no screen. Otherwise the screen stays where it is, apart from the line.
void LinuxConsole::LeaveStandardIo() {
    Flush();
    if (IsControllingTerminal(STDIN_FILENO) || IsControllingTerminal(STDOUT_FILENO)) {
        screenFd_ = -1;
        CloseOwnedScreen();
    }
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
