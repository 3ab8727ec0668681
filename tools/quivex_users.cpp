// quivex-users: makes a board's users file from a plain list of users or from the board's own
// user base, and lists any users file in the list's form, so a sysop can set up a test board,
// keep a real one's users file fresh, or look into it; and checks a door's folder.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/linux_environment.h"
#include "platform/linux_file_in_progress.h"
#include "platform/linux_files.h"
#include "quivex_version.h"
#include "records/user_record.h"
#include "text/cp437.h"
#include "text/run_time_error.h"
#include "tools/bad_input.h"
#include "tools/board_import.h"
#include "tools/file_beside.h"
#include "tools/import/user_base_kind.h"
#include "tools/setup_check.h"
#include "tools/users_record.h"

namespace {

namespace fs = std::filesystem;
using quivex::kRecordSize;
using quivex::tools::BadInput;

// A command line the tool does not take: what() names what is wrong with it.
struct BadUsage : std::runtime_error {
    using std::runtime_error::runtime_error;
};
using quivex::tools::FileBeside;
using quivex::tools::kTextColumns;
using quivex::tools::LongText;
using quivex::tools::RecordBytes;
using quivex::tools::TextColumn;

constexpr int kExitOk = 0;
constexpr int kExitBadInput = 1;
constexpr int kExitUsage = 2;

constexpr char kSynopsis[] =
    "Usage: quivex-users build LIST USERS.DAT\n"
    "       quivex-users import [-q] KIND SOURCE USERS.DAT\n"
    "       quivex-users list USERS.DAT\n"
    "       quivex-users check\n"
    "       quivex-users --help | -h | --version | -V\n";

constexpr char kCommandsText[] =
    "build  writes a users file of 256-byte records from LIST, one user a line, in order:\n"
    "         name|alias|city|last call|level|out|deleted\n"
    "       level is a number from -32768 to 32767; out and deleted are 0/1 or n/y; the\n"
    "       last three may be left out (0). Blank lines and lines starting with # are\n"
    "       skipped. LIST is UTF-8; the records hold the texts in code page 437.\n"
    "import writes a users file of the users in the board's own user base SOURCE, in its\n"
    "       order, leaving deleted users out, and says so in one line (-q: not). KIND is\n"
    "       the board: synchronet (user.tab, or user.dat before 3.20), wwiv (user.lst),\n"
    "       enigma (user.sqlite3), mystic (users.dat), maximus (user.db), or auto to tell\n"
    "       it from the source's name and content. SOURCE is only read; it may not be\n"
    "       USERS.DAT itself, nor any users file of 256-byte records. Texts longer than\n"
    "       their field are cut; texts in UTF-8 become code page 437.\n"
    "list   prints every record of USERS.DAT in that form, each after a \"# n\" line with\n"
    "       its record number, so that the output can be built again.\n"
    "check  tells, run in the door's folder, what the door would find there: QUIVEX.CFG,\n"
    "       the drop file and its values, the users file, the log. It writes nothing.\n"
    "\n"
    "build and import write the new file beside USERS.DAT and rename it over it, so a door\n"
    "reading the old one never sees half a file.\n"
    "\n"
    "Exit codes: 0 done (check: all right), 1 bad input (the message says where; check:\n"
    "something wrong), 2 usage.\n";

constexpr std::size_t kMinColumns = kTextColumns.size();
constexpr std::size_t kMaxColumns = kMinColumns + 3;  // level, out, deleted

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

// The list is UTF-8. A letter that code page 437 lacks takes its base letter; a character with
// no stand-in is refused, since the sysop who wrote it can say what it should be.
std::string Cp437OfListText(std::string_view text) {
    if (!quivex::IsUtf8(text)) {
        throw BadInput("the text is not UTF-8");
    }
    for (std::string_view rest = text; !rest.empty();) {
        const quivex::Utf8Character character = *quivex::FirstUtf8Character(rest);
        if (character.code != U'?' && quivex::Cp437OfCharacter(character.code) == '?') {
            throw BadInput("\"" + std::string(rest.substr(0, character.length)) +
                           "\" has no code page 437 byte");
        }
        rest.remove_prefix(character.length);
    }
    return quivex::Cp437OfUtf8(text);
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

std::string RecordFromLine(std::string_view line) {
    const std::vector<std::string_view> columns = SplitColumns(line);
    if (columns.size() < kMinColumns || columns.size() > kMaxColumns) {
        throw BadInput("expected name|alias|city|last call, then optionally |level|out|deleted");
    }
    quivex::UserFields values;
    for (std::size_t i = 0; i < kTextColumns.size(); ++i) {
        values.*kTextColumns[i].text = Cp437OfListText(columns[i]);
    }
    auto columnOrEmpty = [&columns](std::size_t i) { return i < columns.size() ? columns[i] : ""; };
    values.level = ParseLevel(columnOrEmpty(4));
    values.outFlag = ParseFlag(columnOrEmpty(5), "out");
    values.delFlag = ParseFlag(columnOrEmpty(6), "deleted");
    return RecordBytes(values, LongText::kRefuse);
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
    FileBeside out(usersPath);
    out.Write(records);
    out.Commit();
}

// ---- import ---------------------------------------------------------------------------------

// A users file written over its own source would lose it: the same file, or a link to it, is
// refused.
void RefuseSameFile(const fs::path& source, const fs::path& usersPath) {
    std::error_code error;
    if (fs::equivalent(source, usersPath, error)) {
        throw BadInput(source.string() + " and " + usersPath.string() + " are the same file");
    }
}

// The whole user base is read before the users file is touched, so a bad source leaves it as it
// was.
void ImportUsersFile(const std::string& kindWord, const fs::path& source, const fs::path& usersPath,
                     bool quiet) {
    namespace import = quivex::import;
    const std::optional<import::UserBaseKind> named = import::KindNamed(kindWord);
    if (!named && kindWord != "auto") {
        throw BadUsage("\"" + kindWord +
                       "\" is no kind of user base: synchronet, wwiv, enigma, mystic, maximus or "
                       "auto");
    }
    RefuseSameFile(source, usersPath);
    import::UserBase base;
    try {
        base = quivex::tools::ReadBoardUsers(named, source);
    } catch (const import::UserBaseError& error) {
        throw BadInput(error.what());
    }
    FileBeside out(usersPath);
    std::size_t outFlags = 0;
    for (const import::BoardUser& user : base.users) {
        out.Write(RecordBytes(quivex::tools::RecordValuesOf(user), LongText::kCut));
        outFlags += user.out ? 1 : 0;
    }
    out.Commit();
    if (!quiet) {
        std::cout << base.users.size() << " users written to " << usersPath.string() << " from "
                  << source.string() << " (" << kindWord << "); " << base.deleted
                  << " deleted left out, " << outFlags << " marked out\n";
    }
}

// ---- list -----------------------------------------------------------------------------------

// The record as a list line, and the texts that have no NUL byte to end them.
struct ListedRecord {
    std::string line;
    std::vector<std::string> unended;
};

ListedRecord ListRecord(const quivex::UserRecord& record) {
    ListedRecord listed;
    for (const TextColumn& column : kTextColumns) {
        try {
            listed.line += quivex::Utf8OfCp437(quivex::FieldText(record, column.position));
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

// The commands, each with the words after it.
struct Command {
    const char* name;
    const char* operands;
    std::size_t count;
};
constexpr std::array<Command, 4> kCommands = {{
    {"build", "LIST USERS.DAT", 2},
    {"import", "KIND SOURCE USERS.DAT", 3},
    {"list", "USERS.DAT", 1},
    {"check", "nothing", 0},
}};

// The command named first, with the right count of words after it; BadUsage naming what is
// wrong otherwise.
const Command& CommandOf(const std::vector<std::string>& args) {
    if (args.empty()) {
        throw BadUsage("no command");
    }
    const auto* command = std::find_if(kCommands.begin(), kCommands.end(),
                                       [&args](const Command& c) { return args[0] == c.name; });
    if (command == kCommands.end()) {
        throw BadUsage("unknown command \"" + args[0] + "\"");
    }
    if (args.size() != command->count + 1) {
        throw BadUsage(std::string(command->name) + " takes " + command->operands);
    }
    return *command;
}

// -q, wherever it stands, is taken out: only import says anything when all goes well.
bool TakeQuiet(std::vector<std::string>& args) {
    const auto quiet = std::remove(args.begin(), args.end(), "-q");
    const bool found = quiet != args.end();
    args.erase(quiet, args.end());
    return found;
}

int Run(std::vector<std::string> args) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kSynopsis << '\n' << kCommandsText;
        return kExitOk;
    }
    if (args.size() == 1 && (args[0] == "--version" || args[0] == "-V")) {
        std::cout << "quivex-users " << QUIVEX_VERSION << " (commit " << QUIVEX_COMMIT << ")\n";
        return kExitOk;
    }
    const bool quiet = TakeQuiet(args);
    const std::string_view command = CommandOf(args).name;
    if (command == "build") {
        BuildUsersFile(args[1], args[2]);
    } else if (command == "import") {
        ImportUsersFile(args[1], args[2], args[3], quiet);
    } else if (command == "list") {
        return ListUsersFile(args[1]) ? kExitOk : kExitBadInput;
    } else {
        quivex::platform::host::LinuxFiles files;
        quivex::platform::host::LinuxEnvironment environment;
        return quivex::tools::CheckDoorFolder(files, environment, std::cout) ? kExitOk
                                                                             : kExitBadInput;
    }
    return kExitOk;
}

}  // namespace

// Every way out of the tool but a finished file leaves no file of its own behind: an exception
// unwinds to here, an interrupt removes it in its handler.
int main(int argc, char** argv) {
    quivex::platform::host::EndOnInterrupt("quivex-users");
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const BadUsage& error) {
        std::cerr << "quivex-users: " << error.what() << '\n' << kSynopsis;
        return kExitUsage;
    } catch (const BadInput& error) {
        std::cerr << "quivex-users: " << error.what() << '\n';
    } catch (const std::bad_alloc&) {
        std::cerr << "quivex-users: out of memory\n";
    }
    return kExitBadInput;
}
