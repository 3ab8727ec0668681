#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pty_harness.h"
#include "text/cp437.h"

// The real program on boards whose files are broken in every way a board's files get broken:
// whatever it is given, it ends by itself with exit code 0, says only its own texts, leaves the
// board's files as they were and gives the terminals back as it found them.

namespace quivex::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Random = std::mt19937;

// Far longer than any of these boards takes: a door still running then has hung.
constexpr auto kDidNotHang = std::chrono::seconds(10);
constexpr std::uint32_t kSeed = 0x51DE5EED;
constexpr std::size_t kFewMegabytes = 3 * 1024 * 1024;
constexpr char kCtrlZ = '\x1a';
constexpr char kTextLineBytes[] = "\r\n\x1a";  // bytes a generated line must not hold
constexpr uid_t kUnprivilegedUser = 65534;
constexpr int kScreenColumns = TerminalScreen::kColumns;
constexpr std::size_t kFarewellWidth = 76;

constexpr char kErrorFarewell[] = "Error! Exiting program!";
constexpr char kMissingConfig[] = "I can not find the QUIVEX.CFG, Configuration file!";
constexpr const char* kMissingDropFile = kNoDropFile;
constexpr char kBadPort[] = "Incorrect port Address and IRQ information!";
constexpr char kExpiredFarewell[] = "Your BBS time has expired! Returning to ";
constexpr char kTimeoutFarewell[] = "\x1b[37mKeyboard input timeout! Returning to ";
constexpr char kTimeWarning[] = "Your BBS time is about to expire!";
constexpr char kRedo[] = "Redo from start";
constexpr std::array<const char*, 7> kHelpLines = {
    "You may enter any reasonably correct spelling of a [Name or partial Name],",
    "[$Alias], or [@City]. Only the closest matches will be displayed. You may",
    "make another attempt with alternate spelling until you find the name you",
    "seek. UPPER or lower case may be used with equal results. Leading flags are",
    "required for '$'= Alias and '@' = City searches.",
    "You may make Security Level searches by preceding the number with '#'. Put",
    "a '+' (equal or greater than), or '-' (less than) after it to amplify.",
};
// What the caller's terminal is sent besides texts: colours, line erase, screen clear, bell.
constexpr std::array<std::string_view, 9> kCallerCodes = {
    "\x1b[1A\x1b[78D\x1b[K",
    "\x1b[1D \x1b[1D",
    "\x1b[37m",
    "\x1b[32m",
    "\x1b[36m",
    "\x1b[35m",
    "\x1b[2J\x1b[H",
    "\f",
    "\a",
};

// The queries of every session, one for each kind of search, then help; "q" once they are used
// up. Page pauses are answered y twice, then n.
const std::vector<std::string> kQueries = {"smith", "$bob", "@dallas", "#0+", "h"};
constexpr int kPagesSeen = 2;

// ---------------------------------------------------------------------------------------------
// Bytes.

std::uint64_t Fnv1a(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    }
    return hash;
}

// The bytes of an ordinary file; none for anything else, or when it cannot be read.
std::optional<std::string> ReadWhole(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(path, error))) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t Below(Random& random, std::size_t bound) {
    return bound == 0 ? 0 : random() % bound;
}

std::string RandomBytes(Random& random, std::size_t count, std::string_view avoid = {}) {
    std::string bytes;
    bytes.reserve(count);
    while (bytes.size() < count) {
        const char byte = static_cast<char>(random() & 0xFF);
        if (avoid.find(byte) == std::string_view::npos) {
            bytes += byte;
        }
    }
    return bytes;
}

std::string RandomFrom(Random& random, std::size_t count, std::string_view alphabet) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += alphabet[Below(random, alphabet.size())];
    }
    return text;
}

// Lines of printable text, CR LF after each, to about `size` bytes.
std::string JunkLines(Random& random, std::size_t size) {
    std::string junk;
    junk.reserve(size + 100);
    while (junk.size() < size) {
        junk += RandomFrom(random, 1 + Below(random, 90),
                           "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz0123456789,\"") +
                "\r\n";
    }
    return junk;
}

std::string InsertedAt(std::string text, std::size_t at, std::string_view bytes) {
    text.insert(std::min(at, text.size()), bytes);
    return text;
}

std::string TrimmedRight(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string Padded(std::string text) {
    if (text.size() < kFarewellWidth) {
        text.append(kFarewellWidth - text.size(), ' ');
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// What the program may show and send: its own texts, and the listing lines of the board's own
// records.

// The listing line of a 256-byte record, or none when a field lacks its NUL (such a record is
// never listed).
std::optional<std::string> ListingLineOf(std::string_view record) {
    std::string line;
    for (const auto& [position, width] :
         {std::pair{1, 21}, std::pair{201, 21}, std::pair{48, 21}, std::pair{110, 8}}) {
        const std::string_view rest = record.substr(static_cast<std::size_t>(position - 1));
        const std::size_t end = rest.find('\0');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const auto room = static_cast<std::size_t>(width);
        const std::string_view text = rest.substr(0, std::min(end, room));
        line.append(text);
        line.append(room - text.size(), ' ');
    }
    const auto word = [record](std::size_t position) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(record[position - 1]) |
                                          static_cast<unsigned char>(record[position]) << 8);
    };
    line += ' ';
    line += word(148) != 0   ? "Out"
            : word(150) != 0 ? "Del"
                             : std::to_string(static_cast<std::int16_t>(word(134)));
    return line;
}

// The rows a text fills on the sysop's screen from the first column: a carriage return starts a
// new row, a row holds 80 characters, and every byte shows as its PC glyph.
std::vector<std::string> ScreenRowsOf(std::string_view text) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(text.find('\r', start), text.size());
        const std::string_view part = text.substr(start, end - start);
        std::size_t at = 0;
        do {
            std::string row;
            for (const char c : part.substr(at, kScreenColumns)) {
                row += kCp437Glyphs[static_cast<unsigned char>(c)];
            }
            rows.push_back(TrimmedRight(row));
            at += kScreenColumns;
        } while (at < part.size());
        if (end == text.size()) {
            return rows;
        }
        start = end + 1;
    }
}

// The pieces of what the caller is sent between line ends, without terminal codes.
std::vector<std::string> CallerPiecesOf(std::string_view sent) {
    std::vector<std::string> pieces;
    std::string piece;
    for (std::size_t at = 0; at < sent.size();) {
        const auto code =
            std::find_if(kCallerCodes.begin(), kCallerCodes.end(),
                         [&](std::string_view c) { return sent.substr(at).starts_with(c); });
        if (code != kCallerCodes.end()) {
            at += code->size();
        } else if (sent[at] == '\r' || sent[at] == '\n') {
            if (!TrimmedRight(piece).empty()) {
                pieces.push_back(TrimmedRight(piece));
            }
            piece.clear();
            ++at;
        } else {
            piece += sent[at++];
        }
    }
    if (!TrimmedRight(piece).empty()) {
        pieces.push_back(TrimmedRight(piece));
    }
    return pieces;
}

// A listing line with every byte a terminal acts on shown as ".", as the caller is sent it.
std::string AsTheCallerGetsIt(std::string line) {
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 32 || c == 127) {
            c = '.';
        }
    }
    return line;
}

class ProgramTexts {
public:
    ProgramTexts(const std::string& boardName, std::string_view usersFile) {
        for (const char* text : {kMissingConfig, kMissingDropFile, kBadPort, kRedo, kTimeWarning}) {
            Add(text);
        }
        for (const char* line : kHelpLines) {
            Add(line);
        }
        Add(kColumnHeader);
        for (const std::string& farewell :
             {std::string(kErrorFarewell), kQuitFarewell + boardName, kExpiredFarewell + boardName,
              kTimeoutFarewell + boardName}) {
            Add(Padded(farewell));
            ends_.insert(ScreenRowsOf(Padded(farewell)).back());
        }
        for (const char* stop : {kMissingConfig, kMissingDropFile, kBadPort}) {
            ends_.insert(stop);
        }
        AddQuestions();
        for (std::size_t at = 0; at + kRecordSize <= usersFile.size(); at += kRecordSize) {
            if (const auto line = ListingLineOf(usersFile.substr(at, kRecordSize))) {
                Add(*line);
                Add(AsTheCallerGetsIt(*line));
            }
        }
    }

    // The first row of the screen that is none of the program's texts, if any.
    std::optional<int> StrayRow(const TerminalScreen& screen) const {
        for (int row = 1; row <= TerminalScreen::kRows; ++row) {
            const std::string text = screen.RowText(row);
            if (!text.empty() && rows_.count(text) == 0) {
                return row;
            }
        }
        return std::nullopt;
    }

    // The first piece of what the caller was sent that is none of the program's texts, if any.
    std::optional<std::string> StrayPiece(std::string_view sent) const {
        for (const std::string& piece : CallerPiecesOf(sent)) {
            if (pieces_.count(piece) == 0) {
                return piece;
            }
        }
        return std::nullopt;
    }

    // Whether the row is the last of a text that ends the program.
    bool IsEnd(const std::string& row) const { return ends_.count(row) != 0; }

private:
    void Add(std::string_view text) {
        for (const std::string& row : ScreenRowsOf(text)) {
            rows_.insert(row);
        }
        for (const std::string& piece : CallerPiecesOf(text)) {
            pieces_.insert(piece);
        }
    }

    // The prompts with what was typed after them: on the keyboard the question mark and blank
    // of the line input come first, on the line the caller's echo follows at once.
    void AddQuestions() {
        std::set<std::string> typed{"", "y", "n", "q"};
        for (const std::string& query : kQueries) {
            for (std::size_t length = 1; length <= query.size(); ++length) {
                typed.insert(query.substr(0, length));
            }
        }
        for (const std::string& prompt :
             {std::string(kLongPrompt), std::string(kShortPrompt), std::string("More[Y/n]")}) {
            for (const std::string& keys : typed) {
                rows_.insert(TrimmedRight(prompt + "? " + keys));
                rows_.insert(prompt + keys);
                rows_.insert(prompt + "?" + keys);
                pieces_.insert(prompt + keys);
                pieces_.insert(prompt + "?" + keys);
            }
        }
        // Time warnings may come between the echoes of any two keystrokes.
        for (const std::string& keys : typed) {
            for (std::size_t from = 0; from < keys.size(); ++from) {
                for (std::size_t length = 1; from + length <= keys.size(); ++length) {
                    pieces_.insert(keys.substr(from, length));
                }
            }
        }
    }

    std::set<std::string> rows_;
    std::set<std::string> pieces_;
    std::set<std::string> ends_;
};

// ---------------------------------------------------------------------------------------------
// The board folder, as a listing of every entry with its kind, mode and contents.

using Listing = std::map<std::string, std::string>;
constexpr char kUsersFile[] = "MWORK/USERS.DAT";

Listing ListingOf(const fs::path& folder) {
    Listing listing;
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(folder, error);
         !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        struct stat info {};
        if (lstat(entry->path().c_str(), &info) != 0) {
            continue;
        }
        std::string description = S_ISREG(info.st_mode)    ? "file"
                                  : S_ISDIR(info.st_mode)  ? "folder"
                                  : S_ISFIFO(info.st_mode) ? "fifo"
                                                           : "other";
        description += " mode " + std::to_string(info.st_mode & 07777);
        if (S_ISREG(info.st_mode)) {
            const std::optional<std::string> bytes = ReadWhole(entry->path());
            description += bytes ? " hash " + std::to_string(Fnv1a(*bytes)) : " unreadable";
        }
        listing[fs::relative(entry->path(), folder).generic_string()] = description;
    }
    return listing;
}

// ---------------------------------------------------------------------------------------------
// Broken boards.

enum class Seat {
    kLocal,   // the sysop, with "/L"
    kRemote,  // a caller on COM1, a pseudo-terminal
};

struct BoardPlan {
    Seat seat = Seat::kLocal;
    std::string boardName;               // as the farewells name it
    std::optional<fs::path> unreadable;  // given mode 000 just before the door starts
};

std::vector<TestUser> BoardUsers() {
    std::vector<TestUser> users = {
        {"JOHN SMITH", "SMITTY", "DALLAS, TX", "11-30-25", 20},
        {"ANNA SMITHERS", "ANNIE", "EL PASO, TX", "10-15-25", 30},
        {"ROBERT BROWN", "BOBBY", "DALLAS, TX", "09-09-25", 5},
        {"M\x81LLER SMITH", "MUELLI", "FORT WORTH, TX", "08-08-25", 15},
    };
    for (int i = 1; i <= 26; ++i) {
        const std::string number = std::to_string(i);
        users.push_back({"CALLER " + number, "HANDLE " + number, "TOWN " + number, "01-02-26",
                         static_cast<std::int16_t>(i * 3)});
    }
    users[8].outFlag = 1;
    users[11].delFlag = 1;
    return users;
}

// A configuration file of all ten fields: the board's folder for both folders, security
// searches from level 10, no port group, the default colours.
std::string FullConfig(const TempBoard& board) {
    const std::string folder = board.Folder().string();
    return DosLines(
        {folder, folder, "10", "N", "0", "0", "\x1b[37m", "\x1b[32m", "\x1b[36m", "\x1b[35m"});
}

// A whole board for the seat: the files a generator does not break are these.
void LayGoodBoard(TempBoard& board, BoardPlan& plan, Seat seat) {
    plan.seat = seat;
    board.WriteUsers(BoardUsers());
    if (seat == Seat::kLocal) {
        board.WriteFile("QUIVEX.CFG", FullConfig(board));
        return;
    }
    board.WriteStandardConfig("10");
    board.WriteDropFile({});
    plan.boardName = DropFileValues{}.boardName;
}

using Lay = void (*)(TempBoard& board, Random& random, int variant, BoardPlan& plan);

struct Generator {
    const char* name;
    int variants;
    Lay lay;
    const char* mustShow = nullptr;  // a text every board of the kind shows
};

// --- QUIVEX.CFG

void ConfigTruncated(TempBoard& board, Random& random, int variant, BoardPlan& plan) {
    LayGoodBoard(board, plan, Seat::kLocal);
    const std::string full = FullConfig(board);
    board.WriteFile("QUIVEX.CFG", full.substr(0, variant == 0 ? 0 : Below(random, full.size())));
}

// Only the three fields that a caller's session reads, cut short.
void ConfigTruncatedWithCaller(TempBoard& board, Random& random, int, BoardPlan& plan) {
    LayGoodBoard(board, plan, Seat::kRemote);
    const std::string folder = board.Folder().string();
    const std::string full = DosLines({folder, folder, "10"});
    board.WriteFile("QUIVEX.CFG", full.substr(0, Below(random, full.size())));
}

void ConfigOversized(TempBoard& board, Random& random, int variant, BoardPlan& plan) {
    LayGoodBoard(board, plan, Seat::kLocal);
    const std::string folder = board.Folder().string();
    const std::string huge(kFewMegabytes, 'C');
    switch (variant) {
        case 0:  // lines that are never read after the last field
            board.WriteFile("QUIVEX.CFG", FullConfig(board) + JunkLines(random, kFewMegabytes));
            return;
        case 1:  // a main folder whose name is megabytes long
            board.WriteFile("QUIVEX.CFG", DosLines({huge, folder, "10"}));
            return;
        case 2:  // a colour sequence megabytes long
            board.WriteFile("QUIVEX.CFG", DosLines({folder, folder, "10", "N", "0", "0", huge,
                                                    "\x1b[32m", "\x1b[36m", "\x1b[35m"}));
            return;
        default:  // numbers megabytes long, in decimal and in hexadecimal
            board.WriteFile("QUIVEX.CFG",
                            DosLines({folder, folder,
                                      variant == 3 ? "0." + std::string(kFewMegabytes, '0') + "7"
                                                   : "&H" + RandomFrom(random, kFewMegabytes,
                                                                       "0123456789ABCDEF")}));
            return;
    }
}

void ConfigRandomBytes(TempBoard& board, Random& random, int, BoardPlan& plan) {
    LayGoodBoard(board, plan, Seat::kLocal);
    board.WriteFile("QUIVEX.CFG", RandomBytes(random, 1 + Below(random, 4096)));
}

void ConfigRiddledWithCtrlZ(TempBoard& board, Random& random, int variant, BoardPlan& plan) {
    LayGoodBoard(board, plan, Seat::kLocal);
    std::string text = FullConfig(board);
    if (variant == 0) {
        text += kCtrlZ + RandomBytes(random, 2048);  // nothing after it is read
    } else {
        for (std::size_t count = 1 + Below(random, 5); count > 0; --count) {
            text = InsertedAt(text, Below(random, text.size() + 1), std::string(1, kCtrlZ));
        }
    }
    board.WriteFile("QUIVEX.CFG", text);
}

void ConfigIsAFolder(TempBoard& board, Random&, int, BoardPlan& plan) {
    LayGoodBoard(board, plan, Seat::kLocal);
    fs::remove(board.Folder() / "QUIVEX.CFG");
    board.WriteFile("QUIVEX.CFG/QUIVEX.CFG", FullConfig(board));
}

void ConfigIsAFifo(TempBoard& board, Random&, int, BoardPlan& plan) {
    LayGoodBoard(board, plan, Seat::kLocal);
    fs::remove(board.Folder() / "QUIVEX.CFG");
    ASSERT_EQ(mkfifo((board.Folder() / "QUIVEX.CFG").c_str(), 0644), 0);
}

void ConfigUnreadable(TempBoard& board, Random&, int, BoardPlan& plan) {
    LayGoodBoard(board, plan, Seat::kLocal);
    plan.unreadable = board.Folder() / "QUIVEX.CFG";
}

void ConfigPortWithoutIrq(TempBoard& board, Random&, int, BoardPlan& plan) {
    LayGoodBoard(board, plan, Seat::kRemote);
    const std::string folder = board.Folder().string();
    board.WriteConfig({folder, folder, "10", "N", "744", "0"});
}

// --- TRIBBS.SYS

void DropFileTruncated(TempBoard& board, Random& random, int, BoardPlan& plan) {
    LayGoodBoard(board, plan, Seat::kRemote);
    const std::string full = DropFileText({});
    board.WriteFile("TRIBBS.SYS", full.substr(0, Below(random, full.size())));
}

void DropFileOversized(TempBoard& board, Random& random, int variant, BoardPlan& plan) {
    LayGoodBoard(board, plan, Seat::kRemote);
    std::vector<std::string> lines = DropFileLines({});
    std::string text;
    if (variant == 0) {
        lines[0] = RandomBytes(random, kFewMegabytes, kTextLineBytes);  // a line never used
        text = DosLines(lines);
    } else if (variant == 1) {
        text = DosLines(lines) + JunkLines(random, kFewMegabytes);  // lines after the 18th
    } else {
        lines[6] = "1" + std::string(kFewMegabytes, '0');  // a time limit megabytes long
        text = DosLines(lines);
    }
    board.WriteFile("TRIBBS.SYS", text);
}

// Too few line ends to make the 18 lines, whatever the bytes between them.
void DropFileRandomBytes(TempBoard& board, Random& random, int, BoardPlan& plan) {
    LayGoodBoard(board, plan, Seat::kRemote);
    std::string bytes;
    do {
        bytes = RandomBytes(random, 1 + Below(random, 1500));
    } while (std::count(bytes.begin(), bytes.end(), '\r') >= 17);
    board.WriteFile("TRIBBS.SYS", bytes);
}

// 18 lines of random values, the port and its rate left whole so that the caller is on the
// line. The numbers hold no blank or comma, so that every line is read where it stands.
void DropFileRandomValues(TempBoard& board, Random& random, int, BoardPlan& plan) {
    LayGoodBoard(board, plan, Seat::kRemote);
    std::vector<std::string> lines = DropFileLines({});
    const auto text = [&random](std::size_t most) {
        return RandomBytes(random, Below(random, most + 1), kTextLineBytes);
    };
    const auto number = [&random] {
        return RandomFrom(random, 1 + Below(random, 12), "0123456789+-.eE&HhOoZ");
    };
    for (const std::size_t line : std::to_array<std::size_t>({0, 1, 2, 4, 7, 8, 9, 10, 15, 17})) {
        lines[line] = text(60);
    }
    for (const std::size_t line : std::to_array<std::size_t>({3, 6, 13})) {
        lines[line] = number();
    }
    for (const std::size_t line : std::to_array<std::size_t>({5, 14})) {
        lines[line] = Below(random, 2) == 0 ? text(3) : std::string(Below(random, 2) ? "Y" : "y");
    }
    lines[16] = text(30);
    plan.boardName.clear();
    std::copy_if(lines[16].begin(), lines[16].end(), std::back_inserter(plan.boardName),
                 [](char c) { return c != '\0'; });
    board.WriteFile("TRIBBS.SYS", DosLines(lines));
}

void DropFileRiddledWithCtrlZ(TempBoard& board, Random& random, int variant, BoardPlan& plan) {
    LayGoodBoard(board, plan, Seat::kRemote);
    std::string text = DropFileText({});
    if (variant == 0) {
        text += kCtrlZ + RandomBytes(random, 2048);
    } else {
        for (std::size_t count = 1 + Below(random, 4); count > 0; --count) {
            text = InsertedAt(text, Below(random, text.size() + 1), std::string(1, kCtrlZ));
        }
    }
    board.WriteFile("TRIBBS.SYS", text);
}

void DropFileIsAFolder(TempBoard& board, Random&, int, BoardPlan& plan) {
    LayGoodBoard(board, plan, Seat::kRemote);
    fs::remove(board.Folder() / "TRIBBS.SYS");
    board.WriteFile("TRIBBS.SYS/TRIBBS.SYS", DropFileText({}));
}

void DropFileUnreadable(TempBoard& board, Random&, int, BoardPlan& plan) {
    LayGoodBoard(board, plan, Seat::kRemote);
    plan.unreadable = board.Folder() / "TRIBBS.SYS";
}

// --- MWORK/USERS.DAT

Seat SeatOfVariant(int variant) {
    return variant % 2 == 0 ? Seat::kLocal : Seat::kRemote;
}

// A record of bytes none of which is NUL, read first by every search (the last record); or, on
// a caller's board, one whose alias alone runs on to the record's end, in the middle.
void UsersRecordWithoutNul(TempBoard& board, Random& random, int variant, BoardPlan& plan) {
    LayGoodBoard(board, plan, SeatOfVariant(variant));
    std::vector<TestUser> users = BoardUsers();
    std::string bytes = UsersFileBytes(users);
    if (variant == 0) {
        bytes += RandomBytes(random, kRecordSize, std::string_view("\0", 1));
    } else {
        const std::size_t middle = users.size() / 2 * kRecordSize;
        bytes.replace(middle + kAliasPos - 1, kRecordSize - kAliasPos + 1,
                      RandomBytes(random, kRecordSize - kAliasPos + 1, std::string_view("\0", 1)));
    }
    board.WriteFile(kUsersFile, bytes);
}

void UsersPartialRecord(TempBoard& board, Random& random, int variant, BoardPlan& plan) {
    LayGoodBoard(board, plan, SeatOfVariant(variant));
    const std::string whole = variant == 0 ? UsersFileBytes(BoardUsers()) : std::string();
    board.WriteFile(kUsersFile, whole + RandomBytes(random, 1 + Below(random, kRecordSize - 1)));
}

void UsersNoise(TempBoard& board, Random& random, int variant, BoardPlan& plan) {
    LayGoodBoard(board, plan, SeatOfVariant(variant));
    board.WriteFile(kUsersFile, RandomBytes(random, 2 * 1024 * 1024 + Below(random, 2000000)));
}

// Noise in which every field soon meets a NUL, so that the listing shows it.
void UsersNoiseWithNuls(TempBoard& board, Random& random, int variant, BoardPlan& plan) {
    LayGoodBoard(board, plan, SeatOfVariant(variant));
    std::string bytes = RandomBytes(random, 2 * 1024 * 1024);
    for (std::size_t at = Below(random, 16); at < bytes.size(); at += 1 + Below(random, 16)) {
        bytes[at] = '\0';
    }
    board.WriteFile(kUsersFile, bytes);
}

void UsersIsAFolder(TempBoard& board, Random&, int, BoardPlan& plan) {
    LayGoodBoard(board, plan, Seat::kLocal);
    fs::remove(board.Folder() / kUsersFile);
    board.WriteFile("MWORK/USERS.DAT/USERS.DAT", UsersFileBytes(BoardUsers()));
}

void UsersFolderIsAFile(TempBoard& board, Random&, int, BoardPlan& plan) {
    LayGoodBoard(board, plan, Seat::kLocal);
    fs::remove_all(board.Folder() / "MWORK");
    board.WriteFile("MWORK", UsersFileBytes(BoardUsers()));
}

void UsersFolderMissing(TempBoard& board, Random&, int, BoardPlan& plan) {
    LayGoodBoard(board, plan, Seat::kLocal);
    fs::remove_all(board.Folder() / "MWORK");
}

void UsersFileMissing(TempBoard& board, Random&, int variant, BoardPlan& plan) {
    LayGoodBoard(board, plan, SeatOfVariant(variant));
    fs::remove(board.Folder() / kUsersFile);
}

void UsersUnreadable(TempBoard& board, Random&, int, BoardPlan& plan) {
    LayGoodBoard(board, plan, Seat::kLocal);
    plan.unreadable = board.Folder() / kUsersFile;
}

void UsersIsAFifo(TempBoard& board, Random&, int, BoardPlan& plan) {
    LayGoodBoard(board, plan, Seat::kLocal);
    fs::remove(board.Folder() / kUsersFile);
    ASSERT_EQ(mkfifo((board.Folder() / kUsersFile).c_str(), 0644), 0);
}

const Generator kGenerators[] = {
    {"ConfigTruncated", 6, ConfigTruncated},
    {"ConfigTruncatedWithCaller", 4, ConfigTruncatedWithCaller},
    {"ConfigOversized", 5, ConfigOversized},
    {"ConfigRandomBytes", 4, ConfigRandomBytes},
    {"ConfigRiddledWithCtrlZ", 4, ConfigRiddledWithCtrlZ},
    {"ConfigIsAFolder", 1, ConfigIsAFolder, kMissingConfig},
    {"ConfigIsAFifo", 1, ConfigIsAFifo, kMissingConfig},
    {"ConfigUnreadable", 1, ConfigUnreadable, kErrorFarewell},
    {"ConfigPortWithoutIrq", 1, ConfigPortWithoutIrq, kBadPort},
    {"DropFileTruncated", 5, DropFileTruncated},
    {"DropFileOversized", 3, DropFileOversized},
    {"DropFileRandomBytes", 4, DropFileRandomBytes, kErrorFarewell},
    {"DropFileRandomValues", 5, DropFileRandomValues},
    {"DropFileRiddledWithCtrlZ", 4, DropFileRiddledWithCtrlZ},
    {"DropFileIsAFolder", 1, DropFileIsAFolder, kMissingDropFile},
    {"DropFileUnreadable", 1, DropFileUnreadable, kErrorFarewell},
    {"UsersRecordWithoutNul", 2, UsersRecordWithoutNul, kErrorFarewell},
    {"UsersPartialRecord", 2, UsersPartialRecord, kQuitFarewell},
    {"UsersNoise", 2, UsersNoise},
    {"UsersNoiseWithNuls", 2, UsersNoiseWithNuls},
    {"UsersIsAFolder", 1, UsersIsAFolder, kErrorFarewell},
    {"UsersFolderIsAFile", 1, UsersFolderIsAFile, kErrorFarewell},
    {"UsersFolderMissing", 1, UsersFolderMissing, kErrorFarewell},
    {"UsersFileMissing", 2, UsersFileMissing, kQuitFarewell},
    {"UsersUnreadable", 1, UsersUnreadable, kErrorFarewell},
    {"UsersIsAFifo", 1, UsersIsAFifo, kErrorFarewell},
};
void PrintTo(const Generator& generator, std::ostream* out) {
    *out << generator.name;
}

// ---------------------------------------------------------------------------------------------
// A session on a broken board.

// For a test run as root, whom mode 000 does not stop: while this guard stands, the test takes
// an ordinary user's identity (keeping root as its saved one, to come back to), so that the
// door it starts is that user through and through.
class UnprivilegedLaunch {
public:
    explicit UnprivilegedLaunch(bool wanted)
        : active_(wanted && setresuid(kUnprivilegedUser, kUnprivilegedUser, 0) == 0) {}
    ~UnprivilegedLaunch() {
        if (!active_) {
            return;
        }
        if (setresuid(0, 0, 0) != 0) {
            ADD_FAILURE() << "cannot take back the root identity";
        }
        prctl(PR_SET_DUMPABLE, 1);  // a change of identity takes it away
    }
    UnprivilegedLaunch(const UnprivilegedLaunch&) = delete;
    UnprivilegedLaunch& operator=(const UnprivilegedLaunch&) = delete;
    bool Active() const { return active_; }

private:
    bool active_;
};

bool CanOpenForReading(const fs::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
    }
    return fd >= 0;
}

// Gives every entry of the board the modes an unprivileged user needs to read it.
void OpenToEveryone(const fs::path& folder) {
    fs::permissions(folder, fs::perms(0755));
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_symlink()) {
            continue;
        }
        fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0755) : fs::perms(0644));
    }
}

// Answers the door's questions as they come, on the keyboard or on the line, until it ends or
// kDidNotHang has passed; looks at the screen before each answer.
class Driver {
public:
    Driver(PtySession& session, CallerLine* caller, const ProgramTexts& texts)
        : session_(session), caller_(caller), texts_(texts) {}

    ExitStatus Run() {
        const auto deadline = Clock::now() + kDidNotHang;
        while (Clock::now() < deadline) {
            const ExitStatus status = session_.WaitForExit(Millis(20));
            if (status.how != ExitStatus::How::kRunning) {
                return status;
            }
            if (caller_ != nullptr) {
                caller_->WaitFor("\x01never sent\x02", Millis(10));
            }
            if (const auto question = CallerQuestion()) {
                LookAtTheScreen();
                callerMark_ = caller_->Received().size();
                caller_->Type(Answer(*question) + "\r");
            } else if (const auto keyboardQuestion = KeyboardQuestion()) {
                LookAtTheScreen();
                screenMark_ = session_.Output().size();
                session_.Type(Answer(*keyboardQuestion) + "\r");
            }
        }
        return session_.WaitForExit(Millis(0));
    }

    // Asserts that the screen holds nothing but the program's texts.
    void LookAtTheScreen() const {
        const std::optional<int> stray = texts_.StrayRow(session_.Screen());
        EXPECT_FALSE(stray.has_value())
            << "row " << stray.value_or(0) << " is none of the program's texts\n"
            << session_.Dump();
    }

private:
    enum class Question { kPrompt, kPagePause };

    std::string Answer(Question question) {
        if (question == Question::kPagePause) {
            return pagesAnswered_++ < kPagesSeen ? "y" : "n";
        }
        pagesAnswered_ = 0;
        return nextQuery_ < kQueries.size() ? kQueries[nextQuery_++] : "q";
    }

    // What the door asks the caller since the last answer: the sent text ends with a question,
    // perhaps with time warnings after it.
    std::optional<Question> CallerQuestion() const {
        if (caller_ == nullptr || caller_->Received().size() <= callerMark_) {
            return std::nullopt;
        }
        std::string recent = caller_->Received().substr(callerMark_);
        for (const std::string& warning :
             {std::string("\r\n") + kTimeWarning + "\r\n", std::string("\a")}) {
            for (std::size_t at; (at = recent.find(warning)) != std::string::npos;) {
                recent.erase(at, warning.size());
            }
        }
        if (recent.ends_with(kMorePrompt)) {
            return Question::kPagePause;
        }
        if (recent.ends_with(kLongPrompt) || recent.ends_with(kShortPrompt)) {
            return Question::kPrompt;
        }
        return std::nullopt;
    }

    // What the door asks at the keyboard: the cursor waits after the "? " of a question.
    std::optional<Question> KeyboardQuestion() const {
        if (session_.Output().size() <= screenMark_ ||
            (session_.SettingsNow().c_lflag & (ICANON | ECHO)) != 0) {
            return std::nullopt;
        }
        const TerminalScreen& screen = session_.Screen();
        const auto [row, column] = screen.Cursor();
        const std::string text = screen.RowText(row);
        if (column != static_cast<int>(text.size()) + 2) {
            return std::nullopt;
        }
        if (text == kMorePrompt) {
            return Question::kPagePause;
        }
        if (text == std::string(kLongPrompt) + "?" || text == std::string(kShortPrompt) + "?") {
            return Question::kPrompt;
        }
        return std::nullopt;
    }

    PtySession& session_;
    CallerLine* caller_;
    const ProgramTexts& texts_;
    std::size_t callerMark_ = 0;
    std::size_t screenMark_ = 0;
    std::size_t nextQuery_ = 0;
    int pagesAnswered_ = 0;
};

class E2eBadFiles : public ::testing::TestWithParam<Generator> {
protected:
    void RunBoard(int variant) {
        const Generator& generator = GetParam();
        Random random(kSeed + static_cast<std::uint32_t>(Fnv1a(generator.name)) +
                      static_cast<std::uint32_t>(variant) * 7919u);
        TempBoard board;
        BoardPlan plan;
        ASSERT_NO_FATAL_FAILURE(generator.lay(board, random, variant, plan));

        bool asUnprivileged = false;
        if (plan.unreadable) {
            fs::permissions(*plan.unreadable, fs::perms::none);
            if (CanOpenForReading(*plan.unreadable)) {
                if (geteuid() != 0) {
                    GTEST_SKIP() << "mode 000 does not keep this user from reading a file";
                }
                OpenToEveryone(board.Folder());
                fs::permissions(*plan.unreadable, fs::perms::none);
                asUnprivileged = true;
            }
        }
        const Listing before = ListingOf(board.Folder());
        const std::string users = ReadWhole(board.Folder() / kUsersFile).value_or("");
        const ProgramTexts texts(plan.boardName, users);

        std::unique_ptr<CallerLine> caller;
        termios callerBefore{};
        std::unique_ptr<PtySession> session;
        {
            UnprivilegedLaunch identity(asUnprivileged);
            if (asUnprivileged) {
                if (!identity.Active() || CanOpenForReading(*plan.unreadable) ||
                    access(board.Folder().c_str(), R_OK | X_OK) != 0 ||
                    access(QUIVEX_BINARY, X_OK) != 0) {
                    GTEST_SKIP() << "run as root, and no unprivileged identity to start the door "
                                    "with, for which mode 000 would keep the file unreadable";
                }
            }
            PtySession::Launch launch{.folder = board.Folder()};
            if (plan.seat == Seat::kLocal) {
                launch.args = {"/L"};
            } else {
                caller = std::make_unique<CallerLine>();
                callerBefore = caller->Settings();
                launch.environment = {{"QUIVEX_COM1", caller->DevicePath()}};
            }
            session = std::make_unique<PtySession>(launch);
        }

        Driver driver(*session, caller.get(), texts);
        const ExitStatus status = driver.Run();

        ASSERT_EQ(status, ExitStatus::Exited(0)) << "within " << kDidNotHang.count() << " s\n"
                                                 << session->Dump();
        driver.LookAtTheScreen();
        const TerminalScreen& screen = session->Screen();
        int last = TerminalScreen::kRows;
        while (last > 1 && screen.RowText(last).empty()) {
            --last;
        }
        EXPECT_TRUE(texts.IsEnd(screen.RowText(last))) << "the door ends by saying why\n"
                                                       << session->Dump();
        if (generator.mustShow != nullptr) {
            EXPECT_TRUE(screen.Shows(TrimmedRight(generator.mustShow))) << session->Dump();
        }
        EXPECT_TRUE(SameSettings(session->SettingsBefore(), session->SettingsNow()))
            << "the sysop's terminal";
        if (caller) {
            EXPECT_TRUE(SameSettings(callerBefore, caller->Settings())) << "the caller's line";
            const std::string& sent = caller->ReceivedToEnd();
            const std::optional<std::string> stray = texts.StrayPiece(sent);
            EXPECT_FALSE(stray.has_value())
                << "the caller was sent " << ::testing::PrintToString(stray.value_or(""))
                << ", none of the program's texts";
        }

        Listing after = ListingOf(board.Folder());
        if (before.count(kUsersFile) != 0) {
            EXPECT_EQ(after[kUsersFile], before.at(kUsersFile)) << "the users file";
        } else if (after.count(kUsersFile) != 0) {
            // The one file the door may make: the users file it did not find, empty.
            EXPECT_EQ(before.count("MWORK"), 1u);
            EXPECT_TRUE(after[kUsersFile].starts_with("file ") &&
                        after[kUsersFile].ends_with(" hash " + std::to_string(Fnv1a(""))))
                << after[kUsersFile];
            after.erase(kUsersFile);
        }
        EXPECT_EQ(after, before) << "the board's folder";
    }
};

TEST_P(E2eBadFiles, EndsByItselfWithItsOwnTextsAndLeavesTheBoardAsItWas) {
    for (int variant = 0; variant < GetParam().variants && !IsSkipped(); ++variant) {
        SCOPED_TRACE(std::string(GetParam().name) + " board " + std::to_string(variant));
        RunBoard(variant);
    }
}

INSTANTIATE_TEST_SUITE_P(, E2eBadFiles, ::testing::ValuesIn(kGenerators),
                         [](const ::testing::TestParamInfo<Generator>& generator) {
                             return std::string(generator.param.name);
                         });

}  // namespace
}  // namespace quivex::testing
