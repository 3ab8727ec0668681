#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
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
#include <stdexcept>

#include "tests/support/pty_harness.h"

extern char** environ;

namespace quivex::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long one look at a descriptor may block while a wait also watches the child.
constexpr int kPollStepMs = 10;

// ANSI colour numbers in PC palette order, inverted: the PC colour that ANSI colour n shows.
constexpr std::array<int, 8> kPcOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// A new pseudo-terminal master, not inherited by the program; its device's path in `path`.
int OpenMaster(std::string& path) {
    const int master = open("/dev/ptmx", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) {
        Fail("cannot open /dev/ptmx");
    }
    std::array<char, 128> name{};
    if (grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name.data(), name.size()) != 0) {
        close(master);
        Fail("cannot make a pseudo-terminal");
    }
    path = name.data();
    return master;
}

// Everything readable on `fd` now, after waiting up to `waitMs` for it; false once the stream
// has ended (the device's other side is closed, or hung up).
bool ReadAvailable(int fd, int waitMs, std::string& into) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, waitMs) <= 0) {
        return true;
    }
    std::array<char, 4096> chunk{};
    for (;;) {
        const ssize_t n = read(fd, chunk.data(), chunk.size());
        if (n > 0) {
            into.append(chunk.data(), static_cast<std::size_t>(n));
            pollfd more{fd, POLLIN, 0};
            if (poll(&more, 1, 0) > 0) {
                continue;
            }
            return true;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            return;  // the program has gone; what it missed shows in the test's expectations
        } else {
            pollfd room{fd, POLLOUT, 0};
            poll(&room, 1, kPollStepMs);
        }
    }
}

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

bool SameRgb(const VTermColor& a, const VTermColor& b) {
    return a.rgb.red == b.rgb.red && a.rgb.green == b.rgb.green && a.rgb.blue == b.rgb.blue;
}

// The environment of the program: the test's own, less any caller-line devices it names, with
// the launch's variables put in.
std::vector<std::string> ProgramEnvironment(
    const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable = *entry;
        const std::string_view name = variable.substr(0, variable.find('='));
        bool replaced = name.starts_with("QUIVEX_COM");
        for (const auto& [key, value] : extra) {
            replaced = replaced || name == key;
        }
        if (!replaced) {
            variables.emplace_back(variable);
        }
    }
    for (const auto& [key, value] : extra) {
        variables.push_back(key + "=" + value);
    }
    return variables;
}

std::vector<char*> PointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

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

std::string DescribeSettings(const termios& settings) {
    std::ostringstream out;
    out << std::hex << "iflag " << settings.c_iflag << ", oflag " << settings.c_oflag << ", cflag "
        << settings.c_cflag << ", lflag " << settings.c_lflag << ", line "
        << static_cast<int>(settings.c_line) << ", cc";
    for (const cc_t c : settings.c_cc) {
        out << ' ' << static_cast<int>(c);
    }
    out << std::dec << ", speed " << cfgetispeed(&settings) << '/' << cfgetospeed(&settings);
    return out.str();
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TempBoard::TempBoard() {
    std::string pattern = (fs::temp_directory_path() / "quivex-board-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        Fail("cannot make a board folder");
    }
    folder_ = pattern;
}

TempBoard::~TempBoard() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

void TempBoard::WriteFile(const fs::path& relative, std::string_view bytes) {
    const fs::path path = folder_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void TempBoard::WriteConfig(const std::vector<std::string>& fields) {
    WriteFile("QUIVEX.CFG", DosLines(fields));
}

void TempBoard::WriteStandardConfig(std::string_view secSearchLevel) {
    WriteConfig({folder_.string(), folder_.string(), std::string(secSearchLevel)});
}

void TempBoard::WriteDropFile(const DropFileValues& values) {
    WriteFile("TRIBBS.SYS", DropFileText(values));
}

void TempBoard::WriteUsers(const std::vector<TestUser>& users) {
    WriteFile(fs::path("MWORK") / "USERS.DAT", UsersFileBytes(users));
}

// ---------------------------------------------------------------------------------------------

TerminalScreen::TerminalScreen() {
    vt_ = vterm_new(kRows, kColumns);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    static const VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks c{};
        c.bell = &TerminalScreen::OnBell;
        return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
}

TerminalScreen::~TerminalScreen() {
    vterm_free(vt_);
}

int TerminalScreen::OnBell(void* user) {
    ++static_cast<TerminalScreen*>(user)->bells_;
    return 1;
}

void TerminalScreen::Feed(std::string_view bytes) {
    if (!bytes.empty()) {
        vterm_input_write(vt_, bytes.data(), bytes.size());
    }
}

ScreenCell TerminalScreen::Cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    ScreenCell result;
    result.written = cell.chars[0] != 0;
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
        result.colour = kPcOfAnsi[static_cast<std::size_t>(index & 7)] + (index & 8);
    }
    return result;
}

std::string TerminalScreen::RowText(int row) const {
    std::string text;
    for (int column = 1; column <= kColumns; ++column) {
        text += Cell(row, column).text;
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

int TerminalScreen::RowWith(std::string_view text) const {
    for (int row = 1; row <= kRows; ++row) {
        if (RowText(row).find(text) != std::string::npos) {
            return row;
        }
    }
    return 0;
}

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
    for (int row = 1; row <= kRows; ++row) {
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

std::string TerminalScreen::Dump() const {
    std::ostringstream out;
    out << "screen (cursor at row " << Cursor().first << ", column " << Cursor().second << "):\n";
    for (int row = 1; row <= kRows; ++row) {
        const std::string text = RowText(row);
        if (!text.empty()) {
            out << (row < 10 ? " " : "") << row << " |" << text << "|\n";
        }
    }
    return out.str();
}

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

void PrintTo(const ExitStatus& status, std::ostream* out) {
    switch (status.how) {
        case ExitStatus::How::kRunning:
            *out << "still running";
            return;
        case ExitStatus::How::kExited:
            *out << "exit code " << status.value;
            return;
        case ExitStatus::How::kKilled:
            *out << "killed by signal " << status.value << " (" << strsignal(status.value) << ")";
            return;
    }
}

::testing::AssertionResult SameBytes(std::string_view expected, std::string_view actual) {
    if (expected == actual) {
        return ::testing::AssertionSuccess();
    }
    std::size_t at = 0;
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

::testing::AssertionResult SameSettings(const termios& before, const termios& after) {
    const bool same = before.c_iflag == after.c_iflag && before.c_oflag == after.c_oflag &&
                      before.c_cflag == after.c_cflag && before.c_lflag == after.c_lflag &&
                      before.c_line == after.c_line &&
                      std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc) == 0 &&
                      cfgetispeed(&before) == cfgetispeed(&after) &&
                      cfgetospeed(&before) == cfgetospeed(&after);
    if (same) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "settings were {" << DescribeSettings(before)
                                         << "}\n     and are {" << DescribeSettings(after) << "}";
}

// ---------------------------------------------------------------------------------------------

PtySession::PtySession(const Launch& launch) {
    std::string slavePath;
    master_ = OpenMaster(slavePath);
    const winsize size{TerminalScreen::kRows, TerminalScreen::kColumns, 0, 0};
    ioctl(master_, TIOCSWINSZ, &size);
    if (tcgetattr(master_, &before_) != 0) {
        Fail("cannot read the terminal's settings");
    }

    // Everything the child needs is made before the fork: after it, only plain system calls.
    std::vector<std::string> argvTexts{QUIVEX_BINARY};
    argvTexts.insert(argvTexts.end(), launch.args.begin(), launch.args.end());
    std::vector<std::string> envTexts = ProgramEnvironment(launch.environment);
    std::vector<char*> argv = PointersTo(argvTexts);
    std::vector<char*> envp = PointersTo(envTexts);
    const std::string folder = launch.folder.string();

    // The device is open from before the fork on, so that its master never sees it closed
    // until the program has ended.
    const int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        Fail("cannot open " + slavePath);
    }
    const int line = launch.standardIo.empty()
                         ? -1
                         : open(launch.standardIo.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (!launch.standardIo.empty() && line < 0) {
        close(slave);
        Fail("cannot open " + launch.standardIo);
    }
    child_ = fork();
    if (child_ < 0) {
        close(slave);
        if (line >= 0) {
            close(line);
        }
        Fail("cannot fork");
    }
    if (child_ == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // Moved above the standard descriptors first, in case the test runs without them.
        const auto above = [](int fd) { return fd > STDERR_FILENO ? fd : fcntl(fd, F_DUPFD, 3); };
        const int terminal = above(slave);
        const int io = line < 0 ? terminal : above(line);
        if (setsid() < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0) {
            _exit(126);
        }
        dup2(io, STDIN_FILENO);
        dup2(io, STDOUT_FILENO);
        dup2(terminal, STDERR_FILENO);
        if (close_range(3, ~0U, 0) != 0) {
            for (int fd = 3; fd < 1024; ++fd) {
                close(fd);
            }
        }
        if (chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(slave);
    if (line >= 0) {
        close(line);
    }
}

PtySession::~PtySession() {
    if (!Reaped()) {
        kill(child_, SIGKILL);
        int ignored = 0;
        while (waitpid(child_, &ignored, 0) < 0 && errno == EINTR) {
        }
    }
    close(master_);
}

void PtySession::Type(std::string_view bytes) {
    WriteAll(master_, bytes);
}

void PtySession::Pump(int waitMs) {
    if (outputEnded_) {
        return;
    }
    const std::size_t had = output_.size();
    outputEnded_ = !ReadAvailable(master_, waitMs, output_);
    screen_.Feed(std::string_view(output_).substr(had));
}

bool PtySession::Reaped() {
    if (status_.how != ExitStatus::How::kRunning) {
        return true;
    }
    int raw = 0;
    if (waitpid(child_, &raw, WNOHANG) != child_) {
        return false;
    }
    status_ = WIFEXITED(raw) ? ExitStatus::Exited(WEXITSTATUS(raw))
                             : ExitStatus{ExitStatus::How::kKilled, WTERMSIG(raw)};
    return true;
}

bool PtySession::WaitUntil(const std::function<bool(const TerminalScreen&)>& ready, Millis limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        Pump(0);
        if (ready(screen_)) {
            return true;
        }
        if (outputEnded_ || RemainingMs(deadline) == 0) {
            return false;
        }
        Pump(std::min(RemainingMs(deadline), 100));
    }
}

bool PtySession::WaitForText(std::string_view text, Millis limit) {
    return WaitUntil([text](const TerminalScreen& screen) { return screen.Shows(text); }, limit);
}

bool PtySession::WaitForRawKeyboard(Millis limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        const termios now = SettingsNow();
        if ((now.c_lflag & (ICANON | ECHO)) == 0) {
            return true;
        }
        if (Reaped() || RemainingMs(deadline) == 0) {
            return false;
        }
        Pump(std::min(RemainingMs(deadline), kPollStepMs));
    }
}

ExitStatus PtySession::WaitForExit(Millis limit) {
    const auto deadline = Clock::now() + limit;
    while (!Reaped()) {
        if (RemainingMs(deadline) == 0) {
            return status_;
        }
        Pump(std::min(RemainingMs(deadline), kPollStepMs));
    }
    // The terminal reports the end of the stream once everything written before has been read.
    while (!outputEnded_ && RemainingMs(deadline) > 0) {
        Pump(RemainingMs(deadline));
    }
    return status_;
}

void PtySession::Signal(int signal) {
    kill(child_, signal);
}

termios PtySession::SettingsNow() const {
    termios now{};
    tcgetattr(master_, &now);  // a master reports its device's settings
    return now;
}

// ---------------------------------------------------------------------------------------------

CallerLine::CallerLine() {
    master_ = OpenMaster(devicePath_);
    device_ = open(devicePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (device_ < 0) {
        close(master_);
        Fail("cannot open " + devicePath_);
    }
}

CallerLine::~CallerLine() {
    if (master_ >= 0) {
        close(master_);
    }
    if (device_ >= 0) {
        close(device_);
    }
}

termios CallerLine::Settings() const {
    termios now{};
    if (device_ < 0 || tcgetattr(device_, &now) != 0) {
        ADD_FAILURE() << "the caller line's settings cannot be read: " << std::strerror(errno);
    }
    return now;
}

void CallerLine::Type(std::string_view bytes) {
    if (master_ >= 0) {
        WriteAll(master_, bytes);
    }
}

void CallerLine::Pump(int waitMs) {
    if (master_ >= 0 && !ended_) {
        ended_ = !ReadAvailable(master_, waitMs, received_);
    }
}

bool CallerLine::WaitFor(std::string_view bytes, Millis limit) {
    return WaitForAny({bytes}, limit).has_value();
}

std::optional<std::size_t> CallerLine::WaitForAny(const std::vector<std::string_view>& texts,
                                                  Millis limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        std::optional<std::size_t> first;
        std::size_t firstAt = std::string::npos;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::size_t at = received_.find(texts[i], mark_);
            if (at < firstAt) {
                first = i;
                firstAt = at;
            }
        }
        if (first) {
            mark_ = firstAt + texts[*first].size();
            return first;
        }
        if (ended_ || master_ < 0 || RemainingMs(deadline) == 0) {
            return std::nullopt;
        }
        Pump(RemainingMs(deadline));
    }
}

const std::string& CallerLine::ReceivedToEnd(Millis limit) {
    if (device_ >= 0) {
        close(device_);
        device_ = -1;
    }
    const auto deadline = Clock::now() + limit;
    while (master_ >= 0 && !ended_ && RemainingMs(deadline) > 0) {
        Pump(RemainingMs(deadline));
    }
    return received_;
}

void CallerLine::HangUp() {
    if (master_ >= 0) {
        close(master_);
        master_ = -1;
    }
}

}  // namespace quivex::testing
