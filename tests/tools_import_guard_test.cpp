// quivex-users import cannot lose a users file: sources it must not read, interrupts and want of
// memory, and the files that killed imports left.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/user_base_writers.h"
#include "tests/support/users_tool.h"

namespace quivex::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs imports that have to be refused, or that are stopped midway, and checks that the
// destination keeps its bytes and that no file is left beside it. The fixture writes a real users
// file through the tool's own build command and compares the whole folder around a refused run.
// Refusals cover a source that is the destination, a source that is already a users file, and
// bases with a few bytes overwritten. The later tests send signals, limit memory and plant aged
// left-overs. This constant is the size of one WWIV record, used to place bytes and to size blank
// bases.
constexpr std::size_t kWwivRecord = 1024;

// A sorted set makes two listings comparable whatever order the directory gives. It lists one
// level and does not go into subfolders.
std::set<std::string> FilesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The order matters to the tests that overwrite bytes at fixed offsets: Jon Smith is the first
// user, Greta the second. The closing true marks the third user deleted.
std::vector<BaseUser> SomeUsers() {
    return {{"Jon Smith", "Smitty", "Dallas", "TX", CallTime{2026, 3, 13}, 90, {}},
            {"Greta M\x81ller", "Gretel", "Z\x81rich", "", CallTime{1999, 12, 31}, 20, {}},
            {"Dead Dan", "Gone", "Nowhere", "NV", CallTime{2001, 1, 1}, 10, {}, true}};
}

// A door's users file of 48 records, 12288 bytes: as many as eight of Mystic's records.
class GuardTest : public UsersToolTest {
protected:
    void WriteDoorUsersFile(const std::string& name) {
        std::string list;
        // 48 records of 256 bytes are 12288 bytes, which is also 12 WWIV records of 1024, so the
        // size alone does not rule out a WWIV or a Mystic base.
        for (int i = 1; i <= 48; ++i) {
            list += "User " + std::to_string(i) + "|Alias" + std::to_string(i) + "|Town|01-02-93|" +
                    std::to_string(i) + "|" + (i % 5 == 0 ? "1" : "0") + "\n";
        }
        folder.WriteFile("list.txt", list);
        // A failed ASSERT here returns from this helper, not from the test that called it.
        ASSERT_EQ(Tool("build list.txt '" + name + "'").exitCode, 0);
        // Without this the list would stay in the folder beside the users file.
        fs::remove(PathOf("list.txt"));
    }

    // The run refused with exit 1 and the message, and changed no file of the folder.
    void ExpectRefusedLeavingAllAsItWas(const std::string& arguments, const std::string& why) {
        // The names come sorted from FilesIn, so comparing the two vectors in order covers a
        // changed file as well as one that appeared or vanished.
        std::vector<std::pair<std::string, std::string>> before;
        for (const std::string& name : FilesIn(folder.Folder())) {
            before.emplace_back(name, Contents(name));
        }
        const ToolRun run = Tool(arguments);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.errors.find(why), std::string::npos) << run.errors;
        std::vector<std::pair<std::string, std::string>> after;
        for (const std::string& name : FilesIn(folder.Folder())) {
            after.emplace_back(name, Contents(name));
        }
        // Comparing inside EXPECT_TRUE keeps a failure from printing whole binary files.
        EXPECT_TRUE(after == before) << "a file changed, or one came or went";
    }
};

// ---- the users file itself --------------------------------------------------------------------

struct SameFile {
    const char* label;
    const char* source;
    const char* destination;
};

class ImportSameFile : public GuardTest, public ::testing::WithParamInterface<SameFile> {};

TEST_P(ImportSameFile, IsRefusedAndTheFileStaysByteForByte) {
    WriteUserBase(UserBaseFormat::kWwiv, PathOf("user.lst"), SomeUsers());
    // The link's target is relative, so it is resolved against the folder that holds the link, not
    // the working directory.
    fs::create_symlink("user.lst", PathOf("linked.lst"));
    // A hard link is a second name for the same file and has no target to follow, so comparing
    // resolved paths would not show that the two are one. Both links are made in every case,
    // whichever names the case uses.
    fs::create_hard_link(PathOf("user.lst"), PathOf("hard.lst"));
    ExpectRefusedLeavingAllAsItWas(
        std::string("import wwiv ") + GetParam().source + " " + GetParam().destination,
        "are the same file");
}

INSTANTIATE_TEST_SUITE_P(Names, ImportSameFile,
                         ::testing::Values(SameFile{"SameName", "user.lst", "user.lst"},
                                           SameFile{"ThroughTheFolder", "./user.lst", "user.lst"},
                                           SameFile{"ASymbolicLink", "user.lst", "linked.lst"},
                                           SameFile{"AHardLink", "hard.lst", "user.lst"}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST_F(GuardTest, TheUsersFileImportedIntoItselfStaysByteForByte) {
    WriteDoorUsersFile("USERS.DAT");
    // This source is also a users file, which is a reason for refusal of its own; the expected
    // message pins that the same-file reason is the one told.
    ExpectRefusedLeavingAllAsItWas("import auto USERS.DAT USERS.DAT", "are the same file");
}

struct UsersFileSource {
    const char* kind;
    const char* name;  // of the users file given as the source
};

class ImportOfAUsersFile : public GuardTest,
                           public ::testing::WithParamInterface<UsersFileSource> {};

TEST_P(ImportOfAUsersFile, IsRefusedByEveryKindWhateverItsName) {
    // The file goes under names that belong to other boards too. Its 12288 bytes are no whole
    // number of 1000-byte user.tab lines, yet the expected message is about users files, not about
    // the size.
    WriteDoorUsersFile(GetParam().name);
    folder.WriteFile("NEW.DAT", "as it was");
    ExpectRefusedLeavingAllAsItWas(
        std::string("import ") + GetParam().kind + " " + GetParam().name + " NEW.DAT",
        std::string(GetParam().name) + ": is a users file of 256-byte records");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ImportOfAUsersFile,
    ::testing::Values(UsersFileSource{"auto", "USERS.DAT"}, UsersFileSource{"auto", "users.dat"},
                      UsersFileSource{"auto", "user.lst"}, UsersFileSource{"auto", "user.tab"},
                      UsersFileSource{"synchronet", "USERS.DAT"},
                      UsersFileSource{"wwiv", "USERS.DAT"}, UsersFileSource{"enigma", "USERS.DAT"},
                      UsersFileSource{"mystic", "USERS.DAT"},
                      UsersFileSource{"maximus", "USERS.DAT"}),
    [](const auto& param) {
        // GoogleTest allows letters, digits and underscores in these names and needs them unique.
        // "auto" with "user.lst" becomes auto_user_lst; USERS.DAT and users.dat stay apart by
        // their case.
        std::string name = std::string(param.param.kind) + "_" + param.param.name;
        for (char& c : name) {
            // isalnum is undefined for negative values other than EOF, hence the cast.
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

// ---- sources whose records are not the board's -------------------------------------------------

struct Implausible {
    const char* label;
    UserBaseFormat format;
    std::size_t offset;  // of the bytes put over the base's own
    // These replace as many bytes of the base as they are long; nothing is inserted, so later
    // offsets do not move.
    std::string bytes;
    std::string why;
};

class ImportOfImplausibleRecords : public GuardTest,
                                   public ::testing::WithParamInterface<Implausible> {};

TEST_P(ImportOfImplausibleRecords, IsRefusedSayingWhichRecordAndWhy) {
    const FormatFacts& facts = FactsOf(GetParam().format);
    WriteUserBase(GetParam().format, PathOf(facts.fileName), SomeUsers());
    std::string base = Contents(facts.fileName);
    // Past the end, replace would throw or make the base longer, and the case would then test a
    // wrong size instead of a bad record.
    ASSERT_LE(GetParam().offset + GetParam().bytes.size(), base.size());
    base.replace(GetParam().offset, GetParam().bytes.size(), GetParam().bytes);
    folder.WriteFile(facts.fileName, base);
    folder.WriteFile("USERS.DAT", "as it was");

    ExpectRefusedLeavingAllAsItWas(
        std::string("import ") + facts.kind + " " + facts.fileName + " USERS.DAT",
        std::string(facts.fileName) + ": " + GetParam().why);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, ImportOfImplausibleRecords,
    ::testing::Values(
        Implausible{"MysticHandleLongerThanItsField", UserBaseFormat::kMystic, 1536 + 8, "\xC8",
                    "record 2 is no Mystic user: the length of its handle is 200, more than 30"},
        Implausible{"MysticCityLongerThanItsField", UserBaseFormat::kMystic, 117, "\x1A",
                    "record 1 is no Mystic user: the length of its city is 26, more than 25"},
        Implausible{"WwivHandleWithoutItsNul", UserBaseFormat::kWwiv, kWwivRecord,
                    std::string(31, 'A'),
                    "record 1 is no WWIV user: no NUL ends its handle within its 31 bytes"},
        Implausible{"WwivStateWithoutItsNul", UserBaseFormat::kWwiv, 2 * kWwivRecord + 147, "ABC",
                    "record 2 is no WWIV user: no NUL ends its state within its 3 bytes"},
        Implausible{"UserTabWithAControlByte", UserBaseFormat::kSynchronetTab, 1000 + 20, "\x01",
                    "line 2, field 2 holds the control byte 0x01: not a Synchronet user.tab"},
        Implausible{"UserDatLevelThatIsNoNumber", UserBaseFormat::kSynchronetDat, 497, "x9",
                    "record 1 is no Synchronet user: the number at offset 497 is \"x9\""},
        Implausible{"UserDatNameWithAControlByte", UserBaseFormat::kSynchronetDat, 834 + 25 + 2,
                    "\x1B", "record 2 is no Synchronet user: a text at offset 25 holds"}),
    [](const auto& param) { return std::string(param.param.label); });

// ---- interrupts, want of memory, left-overs ---------------------------------------------------

// A WWIV base of `records` blank users, holes on the disk: big enough that an import takes a
// while and needs memory, small on the disk.
void WriteBlankWwivBase(const fs::path& path, std::size_t records) {
    { std::ofstream create(path); }
    // resize_file needs an existing file, so the stream creates it and closes it first. The added
    // bytes read as zeros: 400'000 records give 409,600,000 bytes.
    fs::resize_file(path, records * kWwivRecord);
}

// The middle of a new file's name is not known beforehand, so the test looks at the ending alone.
bool AnyNameEndsWith(const fs::path& folder, const std::string& end) {
    for (const std::string& name : FilesIn(folder)) {
        if (name.ends_with(end)) {
            return true;
        }
    }
    return false;
}

class ImportInterrupted : public GuardTest, public ::testing::WithParamInterface<int> {};

// Held (SIGSTOP) once its new file is there, the import is sent the signal and let go.
TEST_P(ImportInterrupted, EndsWithExit1AndAMessageAndRemovesItsNewFile) {
    WriteBlankWwivBase(PathOf("user.lst"), 400'000);
    folder.WriteFile("USERS.DAT", "as it was");
    // The messages go outside the board's folder, so that the listing at the end holds just the
    // source and the destination.
    const fs::path errors = scratch.Folder() / "stderr";
    const int errorFd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(errorFd, 0);
    ChildProcess tool({.program = QUIVEX_USERS_TOOL,
                       .args = {"import", "wwiv", "user.lst", "USERS.DAT"},
                       .folder = folder.Folder(),
                       .standardError = errorFd});
    // The messages are read back through the path, so the test's own descriptor can go once the
    // child is started.
    close(errorFd);
    // Checking for the end as well keeps this from looping forever when the import fails or
    // finishes before a new file is seen.
    while (!AnyNameEndsWith(folder.Folder(), ".new") && !tool.Ended()) {
        std::this_thread::sleep_for(1ms);
    }
    // SIGSTOP cannot be caught or ignored. The import may still have finished between the last
    // look and the stop, so the assertion below looks again now that it is held.
    tool.Signal(SIGSTOP);
    ASSERT_TRUE(AnyNameEndsWith(folder.Folder(), ".new")) << "the import ended before it";
    // A signal sent to a stopped process stays pending until SIGCONT. Sent the other way round,
    // the import could finish before the signal reached it.
    tool.Signal(GetParam());
    tool.Signal(SIGCONT);

    // A normal exit with 1, not a death by signal, shows that the tool dealt with the signal
    // itself.
    EXPECT_EQ(tool.WaitForEnd(), ExitStatus::Exited(1));
    // sigabbrev_np gives the name without its prefix, INT for SIGINT, so the line reads "stopped
    // by SIGINT". Equality also rules out further output.
    EXPECT_EQ(ContentsOf(errors),
              std::string("quivex-users: stopped by SIG") + sigabbrev_np(GetParam()) + "\n");
    EXPECT_EQ(Contents("USERS.DAT"), "as it was");
    EXPECT_EQ(FilesIn(folder.Folder()), (std::set<std::string>{"USERS.DAT", "user.lst"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, ImportInterrupted, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& param) { return sigabbrev_np(param.param); });

#if defined(__SANITIZE_ADDRESS__)
// A constant instead of an #if around the test keeps its body compiled in both builds.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

TEST_F(GuardTest, AnImportThatRunsOutOfMemoryEndsWithExit1AndAMessage) {
    if (kSanitized) {
        GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
    }
    // The base is 1,024,000,000 bytes long, about ten times the limit set below.
    WriteBlankWwivBase(PathOf("user.lst"), 1'000'000);
    folder.WriteFile("USERS.DAT", "as it was");

    // ulimit -v counts in units of 1024 bytes, so 100000 allows 102,400,000 bytes of address
    // space. The && keeps the tool from running without the limit if it cannot be set.
    const ToolRun run = Tool("import wwiv user.lst USERS.DAT", "ulimit -v 100000 &&");

    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(run.errors, "quivex-users: out of memory\n");
    EXPECT_EQ(Contents("USERS.DAT"), "as it was");
    EXPECT_EQ(FilesIn(folder.Folder()), (std::set<std::string>{"USERS.DAT", "user.lst"}));
}

TEST_F(GuardTest, TheNextImportRemovesWhatAKilledOneLeftOnceItIsAnHourOld) {
    WriteUserBase(UserBaseFormat::kWwiv, PathOf("user.lst"), SomeUsers());
    // One reading of the file clock serves all rows, so their ages differ by exactly what the
    // table says.
    const auto now = fs::file_time_type::clock::now();
    struct Left {
        std::string name;
        fs::file_time_type changed;
        bool removed;
    };
    // The 61 and 59 minute rows sit on either side of the hour, and the younger one has a minute
    // to spare for the run itself. OTHER.DAT shows that left-overs of other destinations go too.
    // Names stay if the 16 characters before .new are not lowercase hex digits, even when they are
    // 16 long, as in the capital-letter row.
    const std::vector<Left> left = {
        {"USERS.DAT.00c0ffee12345678.new", now - 2h, true},
        {"OTHER.DAT.89abcdef01234567.new", now - 61min, true},
        {"USERS.DAT.fedcba9876543210.new", now - 59min, false},  // maybe an import at work
        {"USERS.DAT.notatokenatall00.new", now - 2h, false},
        {"USERS.DAT.00C0FFEE12345678.new", now - 2h, false},
        {"notes.new", now - 2h, false},
    };
    for (const Left& file : left) {
        folder.WriteFile(file.name, "left");
        // Writing sets the time to the present, so the age has to be put on afterwards.
        fs::last_write_time(PathOf(file.name), file.changed);
    }

    ASSERT_EQ(Tool("import wwiv user.lst USERS.DAT").exitCode, 0);

    const std::set<std::string> files = FilesIn(folder.Folder());
    for (const Left& file : left) {
        EXPECT_EQ(files.count(file.name), file.removed ? 0u : 1u) << file.name;
    }
}

}  // namespace
}  // namespace quivex::testing
