#include "tests/support/program_texts.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "text/cp437.h"

namespace quivex::testing {
namespace {

constexpr int kScreenColumns = TerminalScreen::kColumns;
constexpr std::size_t kFarewellWidth = 76;

// What the caller's terminal is sent besides texts: colours, line erase, screen clear, bell.
constexpr std::array<std::string_view, 12> kCallerCodes = {
    "\x1b[1A\x1b[78D\x1b[K",
    "\x1b[1D \x1b[1D",
    "\x1b[1D\x1b[1C\x1b[K",
    "\x1b[1A\x1b[79C\x1b[K",
    "\x1b[0m",
    "\x1b[37m",
    "\x1b[32m",
    "\x1b[36m",
    "\x1b[35m",
    "\x1b[2J\x1b[H",
    "\f",
    "\a",
};

std::string Padded(std::string text) {
    if (text.size() < kFarewellWidth) {
        text.append(kFarewellWidth - text.size(), ' ');
    }
    return text;
}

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

bool IsSysopNote(std::string_view row) {
    return std::any_of(kSysopNoteForms.begin(), kSysopNoteForms.end(),
                       [row](std::string_view form) { return row.starts_with(form); });
}

// The sysop's note, free text (a path, a reason) over as many rows as it takes, is the last
// thing the door shows, and follows the text that ends it.
std::optional<int> NoteRow(const TerminalScreen& screen) {
    for (int row = 2; row <= TerminalScreen::kRows; ++row) {
        if (IsSysopNote(screen.RowText(row))) {
            return row;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string TrimmedRight(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

ProgramTexts::ProgramTexts(const std::string& boardName, std::string_view usersFile,
                           const CallerScript& script) {
    for (const char* text : {kMissingConfig, kNoDropFile, kBadPort, kRedo, kTimeWarning}) {
        Add(text);
    }
    for (const char* line : kHelpLines) {
        Add(line);
    }
    Add(kColumnHeader);
    Add(kNoMatchingUsers);
    for (const std::string& farewell :
         {std::string(kErrorFarewell), kQuitFarewell + boardName, kExpiredFarewell + boardName,
          kTimeoutFarewell + boardName}) {
        Add(Padded(farewell));
        ends_.insert(ScreenRowsOf(Padded(farewell)).back());
    }
    for (const char* stop : {kMissingConfig, kNoDropFile, kBadPort}) {
        ends_.insert(stop);
    }
    AddQuestions(script.queries);
    for (std::size_t at = 0; at + kRecordSize <= usersFile.size(); at += kRecordSize) {
        if (const auto line = ListingLineOf(usersFile.substr(at, kRecordSize))) {
            Add(*line);
            Add(AsTheCallerGetsIt(*line));
        }
    }
}

bool ProgramTexts::EndsTheScreen(const TerminalScreen& screen) const {
    int last = TerminalScreen::kRows;
    while (last > 1 && screen.RowText(last).empty()) {
        --last;
    }
    if (const std::optional<int> note = NoteRow(screen)) {
        last = *note - 1;
    }
    return ends_.count(screen.RowText(last)) != 0;
}

std::optional<int> ProgramTexts::StrayRow(const TerminalScreen& screen) const {
    const int end = NoteRow(screen).value_or(TerminalScreen::kRows + 1);
    for (int row = 1; row < end; ++row) {
        const std::string text = screen.RowText(row);
        if (!text.empty() && rows_.count(text) == 0) {
            return row;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ProgramTexts::StrayPiece(std::string_view sent) const {
    for (const std::string& piece : CallerPiecesOf(sent)) {
        if (pieces_.count(piece) == 0) {
            return piece;
        }
    }
    return std::nullopt;
}

void ProgramTexts::Add(std::string_view text) {
    for (const std::string& row : ScreenRowsOf(text)) {
        rows_.insert(row);
    }
    for (const std::string& piece : CallerPiecesOf(text)) {
        pieces_.insert(piece);
    }
}

// The prompts with what was typed after them: on the keyboard the question mark and blank of the
// line input come first, on the line the caller's echo follows at once.
void ProgramTexts::AddQuestions(const std::vector<std::string>& queries) {
    std::set<std::string> typed{"", "y", "n", "q"};
    for (const std::string& query : queries) {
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

}  // namespace quivex::testing
