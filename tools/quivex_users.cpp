// quivex-users: makes a board's users file from a plain list of users, and lists any users file
// in that same form, so a sysop can set up a test board or look into a real one.

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/cp437.h"
#include "records/user_record.h"
#include "text/run_time_error.h"

namespace {

using quivex::kRecordSize;

constexpr int kExitOk = 0;
constexpr int kExitBadInput = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "Usage: quivex-users build LIST USERS.DAT\n"
    "       quivex-users list USERS.DAT\n"
    "\n"
    "build  writes a users file of 256-byte records from LIST, one user a line, in order:\n"
    "         name|alias|city|last call|level|out|deleted\n"
    "       level is a number from -32768 to 32767; out and deleted are 0/1 or n/y; the\n"
    "       last three may be left out (0). Blank lines and lines starting with # are\n"
    "       skipped. LIST is UTF-8; the records hold the texts in code page 437.\n"
    "list   prints every record of USERS.DAT in that form, each after a \"# n\" line with\n"
    "       its record number, so that the output can be built again.\n"
    "\n"
    "Exit codes: 0 done, 1 bad input (the message says where), 2 usage.\n";

// The text columns of a list line, in their order there. A text and its NUL must fit in the
// room before the next field of the record.
struct TextColumn {
    const char* label;
    int position;
    int nextPosition;
};
constexpr std::array<TextColumn, 4> kTextColumns = {{
    {"name", quivex::kNamePos, quivex::kCityPos},
    {"alias", quivex::kAliasPos, static_cast<int>(kRecordSize) + 1},
    {"city", quivex::kCityPos, quivex::kLastCallPos},
    {"last call", quivex::kLastCallPos, quivex::kSecLevelPos},
}};
constexpr std::size_t kMinColumns = kTextColumns.size();
constexpr std::size_t kMaxColumns = kMinColumns + 3;  // level, out, deleted

struct BadInput : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw BadInput("cannot read " + path);
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// ---- build ----------------------------------------------------------------------------------

// The byte of every glyph but that of byte 0: a NUL would end the text it stood in.
const std::unordered_map<std::string_view, char>& Cp437ByteOfGlyph() {
    static const auto table = [] {
        std::unordered_map<std::string_view, char> bytes;
        for (std::size_t byte = 1; byte < quivex::platform::kCp437Glyphs.size(); ++byte) {
            bytes.emplace(quivex::platform::kCp437Glyphs[byte], static_cast<char>(byte));
        }
        return bytes;
    }();
    return table;
}

std::size_t Utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        return 3;
    }
    return (lead & 0xF8) == 0xF0 ? 4 : 0;
}

std::string Cp437FromUtf8(std::string_view text) {
    std::string bytes;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8SequenceLength(static_cast<unsigned char>(text[at]));
        if (length == 0 || at + length > text.size()) {
            throw BadInput("the text is not UTF-8");
        }
        const std::string_view character = text.substr(at, length);
        const auto found = Cp437ByteOfGlyph().find(character);
        if (found == Cp437ByteOfGlyph().end()) {
            throw BadInput("\"" + std::string(character) + "\" has no code page 437 byte");
        }
        bytes += found->second;
        at += length;
    }
    return bytes;
}

std::vector<std::string_view> SplitColumns(std::string_view line) {
    std::vector<std::string_view> columns;
    for (std::size_t bar; (bar = line.find('|')) != std::string_view::npos;) {
        columns.push_back(line.substr(0, bar));
        line.remove_prefix(bar + 1);
    }
    columns.push_back(line);
    return columns;
}

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::int16_t ParseLevel(std::string_view column) {
    const std::string_view text = TrimBlanks(column);
    if (text.empty()) {
        return 0;
    }
    int level = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), level);
    if (error != std::errc() || end != text.data() + text.size() ||
        level < std::numeric_limits<std::int16_t>::min() ||
        level > std::numeric_limits<std::int16_t>::max()) {
        throw BadInput("the level \"" + std::string(column) + "\" is not a number from -32768 to " +
                       "32767");
    }
    return static_cast<std::int16_t>(level);
}

std::uint16_t ParseFlag(std::string_view column, const char* label) {
    std::string text(TrimBlanks(column));
    for (char& c : text) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (text.empty() || text == "0" || text == "n" || text == "no") {
        return 0;
    }
    if (text == "1" || text == "y" || text == "yes") {
        return 1;
    }
    throw BadInput(std::string("the ") + label + " flag \"" + std::string(column) +
                   "\" is not 0/1 or n/y");
}

void PutWord(std::string& record, int position, std::uint16_t value) {
    record[static_cast<std::size_t>(position - 1)] = static_cast<char>(value & 0xFF);
    record[static_cast<std::size_t>(position)] = static_cast<char>(value >> 8);
}

std::string RecordFromLine(std::string_view line) {
    const std::vector<std::string_view> columns = SplitColumns(line);
    if (columns.size() < kMinColumns || columns.size() > kMaxColumns) {
        throw BadInput("expected name|alias|city|last call, then optionally |level|out|deleted");
    }
    std::string record(kRecordSize, '\0');
    for (std::size_t i = 0; i < kTextColumns.size(); ++i) {
        const TextColumn& column = kTextColumns[i];
        const std::string text = Cp437FromUtf8(columns[i]);
        const auto room = static_cast<std::size_t>(column.nextPosition - column.position - 1);
        if (text.size() > room) {
            throw BadInput(std::string("the ") + column.label + " is " +
                           std::to_string(text.size()) + " bytes; at most " + std::to_string(room) +
                           " fit");
        }
        record.replace(static_cast<std::size_t>(column.position - 1), text.size(), text);
    }
    auto columnOrEmpty = [&columns](std::size_t i) { return i < columns.size() ? columns[i] : ""; };
    PutWord(record, quivex::kSecLevelPos, static_cast<std::uint16_t>(ParseLevel(columnOrEmpty(4))));
    PutWord(record, quivex::kOutFlagPos, ParseFlag(columnOrEmpty(5), "out"));
    PutWord(record, quivex::kDelFlagPos, ParseFlag(columnOrEmpty(6), "deleted"));
    return record;
}

// Every record is made before the users file is touched, so a bad list leaves it as it was.
void BuildUsersFile(const std::string& listPath, const std::string& usersPath) {
    std::istringstream list(ReadWholeFile(listPath));
    std::string records;
    std::string line;
    for (int lineNumber = 1; std::getline(list, line); ++lineNumber) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        try {
            records += RecordFromLine(line);
        } catch (const BadInput& error) {
            throw BadInput(listPath + ":" + std::to_string(lineNumber) + ": " + error.what());
        }
    }
    std::ofstream out(usersPath, std::ios::binary | std::ios::trunc);
    out.write(records.data(), static_cast<std::streamsize>(records.size()));
    if (!out.flush()) {
        throw BadInput("cannot write " + usersPath);
    }
}

// ---- list -----------------------------------------------------------------------------------

std::string Utf8FromCp437(std::string_view bytes) {
    std::string text;
    for (const char byte : bytes) {
        text += quivex::platform::kCp437Glyphs[static_cast<unsigned char>(byte)];
    }
    return text;
}

// The record as a list line, and the texts that have no NUL byte to end them.
struct ListedRecord {
    std::string line;
    std::vector<std::string> unended;
};

ListedRecord ListRecord(const quivex::UserRecord& record) {
    ListedRecord listed;
    for (const TextColumn& column : kTextColumns) {
        try {
            listed.line += Utf8FromCp437(quivex::FieldText(record, column.position));
        } catch (const quivex::RunTimeError&) {
            listed.line += "<no NUL>";
            listed.unended.emplace_back(column.label);
        }
        listed.line += '|';
    }
    listed.line += quivex::SecText(quivex::SecLevel(record)) + '|' +
                   (quivex::IsOut(record) ? '1' : '0') + '|' + (quivex::IsDel(record) ? '1' : '0');
    return listed;
}

// A record whose texts cannot be delimited is shown commented out, so that building the list
// again skips it rather than storing the marker.
void PrintRecord(std::size_t number, const ListedRecord& listed) {
    std::cout << "# " << number;
    if (!listed.unended.empty()) {
        std::cout << ": no NUL byte ends the";
        for (std::size_t i = 0; i < listed.unended.size(); ++i) {
            std::cout << (i == 0 ? " " : ", ") << listed.unended[i];
        }
        std::cout << "\n# ";
    } else {
        std::cout << '\n';
    }
    std::cout << listed.line << '\n';
}

// False when a record or the file's end could not be listed as it is.
bool ListUsersFile(const std::string& usersPath) {
    const std::string bytes = ReadWholeFile(usersPath);
    const std::size_t count = bytes.size() / kRecordSize;
    bool clean = true;
    std::cout << "# name|alias|city|last call|level|out|deleted\n";
    for (std::size_t n = 1; n <= count; ++n) {
        quivex::UserRecord record;
        std::memcpy(record.bytes.data(), bytes.data() + (n - 1) * kRecordSize, kRecordSize);
        const ListedRecord listed = ListRecord(record);
        clean = clean && listed.unended.empty();
        PrintRecord(n, listed);
    }
    if (const std::size_t rest = bytes.size() % kRecordSize; rest != 0) {
        clean = false;
        std::cout << "# " << rest << " bytes after record " << count
                  << " are a partial record, which the door ignores\n";
    }
    return clean;
}

int Run(const std::vector<std::string>& args) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return kExitOk;
    }
    if (args.size() == 3 && args[0] == "build") {
        BuildUsersFile(args[1], args[2]);
        return kExitOk;
    }
    if (args.size() == 2 && args[0] == "list") {
        return ListUsersFile(args[1]) ? kExitOk : kExitBadInput;
    }
    std::cerr << kUsage;
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const BadInput& error) {
        std::cerr << "quivex-users: " << error.what() << '\n';
        return kExitBadInput;
    }
}
