/*
 * Checks how DOS-style names are resolved on a real Linux file system, first through HostPath and
 * LinuxFiles alone and then through a whole run of the door. Each test builds its folders and
 * files in a scratch folder with plain std::filesystem calls, asks for them by DOS name, and then
 * looks at the disk directly, so the expected state does not depend on the code under test. The
 * door tests put the same LinuxFiles into a Platform whose other services are fakes. The current
 * folder belongs to the whole process, so code that changes it takes its results first and then
 * puts the old folder back.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/linux_files.h"
#include "session/door.h"
#include "state/session_info.h"
#include "tests/support/fake_platform.h"
#include "tests/support/scratch_folder.h"

namespace quivex::platform::host {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards.
class DosPathsTest : public ::testing::Test {
protected:
    // Declared ahead of root because members are initialised in this order and root takes its
    // value from the scratch folder.
    const quivex::testing::ScratchFolder scratch{"quivex-paths"};
    const fs::path root = scratch.Path();
    LinuxFiles files;

    // The DOS form of a name under the root: "\" between folders.
    std::string Dos(const std::string& relative) const { return root.string() + "\\" + relative; }

    // Makes the parent folders as needed. The stream is a temporary, so it is flushed and closed
    // at the end of its statement and the bytes are in the file before the helper returns.
    void WriteFile(const fs::path& relative, const std::string& bytes) const {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative, std::ios::binary) << bytes;
    }
    // A file that cannot be opened reads as an empty string, which fails a comparison with any
    // non-empty content.
    std::string ReadFile(const fs::path& relative) const {
        std::ifstream in(root / relative, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A set is returned because directory iteration has no fixed order. The default argument lists
    // the root itself; names are those on disk, with their case kept.
    std::set<std::string> Entries(const fs::path& relative = {}) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(root / relative)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    void MakeFifo(const fs::path& relative) const {
        fs::create_directories((root / relative).parent_path());
        // A failed ASSERT leaves only this helper, not the calling test, and needs a void
        // function.
        ASSERT_EQ(mkfifo((root / relative).c_str(), 0600), 0);
    }

    // Asks for the whole size in one read from offset 0 and cuts the result to what came back, so
    // a short read shows up as a shorter string.
    static std::string Everything(InputFile& file) {
        std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
        const std::size_t n =
            file.ReadAt(0, reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
        bytes.resize(n);
        return bytes;
    }
};

// The label becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct PathCase {
    const char* label;
    std::vector<std::string> present;  // files made under the root
    std::string dosName;               // asked for, under the root
    std::string hostName;              // found, under the root
};

// GoogleTest finds this by argument-dependent lookup and shows the DOS name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.dosName;
}

class HostPathTest : public DosPathsTest, public ::testing::WithParamInterface<PathCase> {};

// The result is compared as text, not as a file identity, so the case of each part and a ".." left
// in the path both matter.
TEST_P(HostPathTest, FindsTheNameFolderByFolder) {
    for (const std::string& name : GetParam().present) {
        WriteFile(name, "x");
    }
    EXPECT_EQ(HostPath(Dos(GetParam().dosName)), (root / GetParam().hostName).string());
}

// Each part of the name is matched on its own: with only mwork/other.dat present, MWORK becomes
// mwork while USERS.DAT, having no match, stays as written, giving mwork/USERS.DAT. An exact name
// beats the other spellings. Without one, byte order decides: "U" (0x55) sorts before "u" (0x75),
// so Users.dat is taken ahead of users.DAT and uSERS.DAT.
INSTANTIATE_TEST_SUITE_P(
    Names, HostPathTest,
    ::testing::Values(
        PathCase{"ExactName", {"MWORK/USERS.DAT"}, "MWORK\\USERS.DAT", "MWORK/USERS.DAT"},
        PathCase{"LowerCaseOnDisk", {"mwork/users.dat"}, "MWORK\\USERS.DAT", "mwork/users.dat"},
        PathCase{"MixedCaseOnDisk", {"MWork/Users.Dat"}, "mwork\\USERS.dat", "MWork/Users.Dat"},
        PathCase{"SlashesToo", {"mwork/users.dat"}, "MWORK/USERS.DAT", "mwork/users.dat"},
        PathCase{"DoubledSeparators", {"mwork/users.dat"}, "MWORK\\\\USERS.DAT", "mwork/users.dat"},
        PathCase{"ExactNameWinsOverOtherCases",
                 {"MWORK/users.dat", "MWORK/USERS.DAT", "mwork/USERS.DAT"},
                 "MWORK\\USERS.DAT",
                 "MWORK/USERS.DAT"},
        PathCase{"FirstInByteOrderWhenOnlyOtherCases",
                 {"m/users.DAT", "m/Users.dat", "m/uSERS.DAT"},
                 "m\\USERS.DAT",
                 "m/Users.dat"},
        PathCase{
            "MissingNameKeptAsWritten", {"mwork/other.dat"}, "MWORK\\USERS.DAT", "mwork/USERS.DAT"},
        PathCase{"MissingFolderKeptAsWritten", {}, "MWORK\\USERS.DAT", "MWORK/USERS.DAT"},
        PathCase{"DotDotStepsOut",
                 {"mwork/users.dat", "drop/x"},
                 "DROP\\..\\MWORK\\USERS.DAT",
                 "drop/../mwork/users.dat"}),
    [](const auto& param) { return std::string(param.param.label); });

TEST_F(DosPathsTest, ARelativeNameIsFoundInTheCurrentFolder) {
    WriteFile("quivex.cfg", "C:\\BBS\r\n");
    const fs::path before = fs::current_path();
    // Both answers are taken while the root is current and checked after the way back, so the
    // scratch folder is not the current one when it is removed.
    fs::current_path(root);
    const std::string found = HostPath("QUIVEX.CFG");
    const bool isFile = files.FindOrdinaryFile("QUIVEX.CFG");
    fs::current_path(before);
    EXPECT_EQ(found, "quivex.cfg");
    EXPECT_TRUE(isFile);
}

// Links are judged by what they lead to: one to a file counts as an ordinary file, one to a folder
// does not. Every QUIVEX.CFG sits in its own folder so that one kind cannot stand in for another.
TEST_F(DosPathsTest, TheDirectorySearchFindsOrdinaryFilesOnly) {
    WriteFile("quivex.cfg", "x");
    fs::create_directories(root / "folder" / "QUIVEX.CFG");
    MakeFifo("fifo/QUIVEX.CFG");
    fs::create_directories(root / "links");
    // The target comes first and the new link second. The target is an absolute path, so it
    // resolves from inside the links folder as well.
    fs::create_symlink(root / "quivex.cfg", root / "links" / "QUIVEX.CFG");
    fs::create_directories(root / "dirlink");
    fs::create_directory_symlink(root / "folder", root / "dirlink" / "QUIVEX.CFG");

    EXPECT_TRUE(files.FindOrdinaryFile(Dos("QUIVEX.CFG")));
    EXPECT_TRUE(files.FindOrdinaryFile(Dos("LINKS\\QUIVEX.CFG")));
    EXPECT_FALSE(files.FindOrdinaryFile(Dos("FOLDER\\QUIVEX.CFG")));
    EXPECT_FALSE(files.FindOrdinaryFile(Dos("FIFO\\QUIVEX.CFG")));
    EXPECT_FALSE(files.FindOrdinaryFile(Dos("DIRLINK\\QUIVEX.CFG")));
    EXPECT_FALSE(files.FindOrdinaryFile(Dos("MISSING\\QUIVEX.CFG")));
    EXPECT_FALSE(files.FindOrdinaryFile(Dos("FOLDER")));
}

TEST_F(DosPathsTest, ReadsAFileFoundWithoutRegardToCase) {
    WriteFile("drop/tribbs.sys", "line one\r\nline two\r\n");
    const auto file = files.OpenForReading(Dos("DROP\\TRIBBS.SYS"));
    // Each line is 8 characters plus CR and LF, so two lines make 20 bytes; a translated line end
    // would change the count.
    EXPECT_EQ(file->Size(), 20u);
    EXPECT_EQ(Everything(*file), "line one\r\nline two\r\n");
    std::uint8_t byte = 0;
    // Offset 20 is just past the last byte: the read reports 0 bytes and does not throw. Offset 5
    // falls on the "o" of "one", after "line" and a space.
    EXPECT_EQ(file->ReadAt(20, &byte, 1), 0u);
    EXPECT_EQ(file->ReadAt(5, &byte, 1), 1u);
    EXPECT_EQ(byte, 'o');
}

// A missing name is refused here as well, whereas OpenRecordFile creates the file.
TEST_F(DosPathsTest, WhatIsNotAnOrdinaryFileIsNotOpened) {
    fs::create_directories(root / "QUIVEX.CFG");
    MakeFifo("pipe");
    EXPECT_THROW(files.OpenForReading(Dos("QUIVEX.CFG")), HostError);
    EXPECT_THROW(files.OpenForReading(Dos("PIPE")), HostError);
    EXPECT_THROW(files.OpenForReading(Dos("MISSING")), HostError);
}

TEST_F(DosPathsTest, AFifoInPlaceOfTheUsersFileIsRefusedWithoutWaiting) {
    MakeFifo("mwork/users.dat");
    // Opening a FIFO for reading would wait for a writer; the open must come back at once.
    EXPECT_THROW(files.OpenRecordFile(Dos("MWORK\\USERS.DAT")), HostError);
    struct stat info {};
    // lstat looks at the name itself, so the FIFO must still be there and not a link or a new file
    // in its place.
    ASSERT_EQ(lstat((root / "mwork/users.dat").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(Entries("mwork"), std::set<std::string>{"users.dat"});
}

TEST_F(DosPathsTest, AFolderInPlaceOfTheUsersFileIsRefused) {
    fs::create_directories(root / "mwork" / "users.dat");
    EXPECT_THROW(files.OpenRecordFile(Dos("MWORK\\USERS.DAT")), HostError);
    // The exact set also rules out a second entry spelled USERS.DAT beside the folder.
    EXPECT_EQ(Entries("mwork"), std::set<std::string>{"users.dat"});
}

// The access mode of the descriptor this process holds open on `path`; -1 when it holds none.
int AccessModeOfDescriptorOn(const fs::path& path) {
    // Every entry here is a link to what the descriptor has open. The comparison is by text, so
    // the caller must pass a path with its links resolved.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        // With an error code the call does not throw; an entry that cannot be read gives an empty
        // path and is passed over.
        std::error_code error;
        if (fs::read_symlink(entry.path(), error) != path) {
            continue;
        }
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string key;
        std::string value;
        // The file holds pairs of a key and a value. The flags are written in octal: 0100002
        // masked with O_ACCMODE leaves 2, which is O_RDWR. O_RDONLY is 0, so -1 stays free to mean
        // "not open".
        while (info >> key >> value) {
            if (key == "flags:") {
                return static_cast<int>(std::stoul(value, nullptr, 8)) & O_ACCMODE;
            }
        }
    }
    return -1;
}

TEST_F(DosPathsTest, AnExistingUsersFileIsOpenedReadOnlyAndLeftUnchanged) {
    std::string users(700, '\0');
    for (std::size_t i = 0; i < users.size(); ++i) {
        // 7 is odd, so the values run through all 256 bytes before repeating, zero, CR and LF
        // among them.
        users[i] = static_cast<char>(i * 7);
    }
    WriteFile("mwork/users.dat", users);
    // The temporary folder may itself be reached through a link, and /proc shows the resolved
    // path.
    const fs::path path = fs::canonical(root / "mwork/users.dat");
    const auto modified = fs::last_write_time(path);
    {
        // Nothing may hold the file yet, or the descriptor found below might not be the one
        // OpenRecordFile made.
        ASSERT_EQ(AccessModeOfDescriptorOn(path), -1);
        const auto file = files.OpenRecordFile(Dos("MWORK\\USERS.DAT"));
        EXPECT_EQ(AccessModeOfDescriptorOn(path), O_RDONLY);
        EXPECT_EQ(file->Size(), 700u);
        EXPECT_EQ(Everything(*file), users);
    }
    EXPECT_EQ(AccessModeOfDescriptorOn(path), -1) << "closed with the file";
    EXPECT_EQ(ReadFile("mwork/users.dat"), users);
    EXPECT_EQ(fs::last_write_time(path), modified);
    EXPECT_EQ(Entries("mwork"), std::set<std::string>{"users.dat"});
}

TEST_F(DosPathsTest, AReadOnlyUsersFileIsOpened) {
    WriteFile("mwork/users.dat", std::string(512, 'u'));
    // These permissions replace the old ones entirely, so for a user other than root an attempt to
    // open the file for writing would fail.
    fs::permissions(root / "mwork/users.dat", fs::perms::owner_read);
    const auto file = files.OpenRecordFile(Dos("MWORK\\USERS.DAT"));
    EXPECT_EQ(file->Size(), 512u);
}

// The folder keeps the case found on disk and the new file takes the case asked for, hence
// mwork/USERS.DAT.
TEST_F(DosPathsTest, AMissingUsersFileIsCreatedEmptyInTheFolderFound) {
    fs::create_directories(root / "mwork");
    {
        const auto file = files.OpenRecordFile(Dos("MWORK\\USERS.DAT"));
        EXPECT_EQ(file->Size(), 0u);
    }
    EXPECT_EQ(Entries(), std::set<std::string>{"mwork"});
    EXPECT_EQ(Entries("mwork"), std::set<std::string>{"USERS.DAT"});
    EXPECT_EQ(fs::file_size(root / "mwork/USERS.DAT"), 0u);
    // Found again, now that it is there.
    EXPECT_TRUE(files.FindOrdinaryFile(Dos("mwork\\users.dat")));
}

// The users file's own folder is made in a folder that is there, and nothing further up.
TEST_F(DosPathsTest, AMissingUsersFolderIsMadeOnlyInAFolderThatIsThere) {
    // Two folders are missing here, BBS and MWORK. The refusal must come before anything is made,
    // so the root stays empty.
    EXPECT_THROW(files.OpenRecordFile(Dos("BBS\\MWORK\\USERS.DAT")), HostError);
    EXPECT_TRUE(Entries().empty());
    // The returned file is dropped at once; what it created has to stay on disk.
    files.OpenRecordFile(Dos("MWORK\\USERS.DAT"));
    EXPECT_EQ(Entries(), std::set<std::string>{"MWORK"});
    EXPECT_EQ(Entries("MWORK"), std::set<std::string>{"USERS.DAT"});
    EXPECT_EQ(fs::file_size(root / "MWORK/USERS.DAT"), 0u);
}

// The door on the real file system, with every other service faked.
class DoorOnDiskTest : public DosPathsTest {
protected:
    fake::FakePlatform fake;
    Platform host{fake.clock, fake.console,     fake.speaker, files,
                  fake.line,  fake.environment, fake.workers};

    // Runs the door with `folder` as the current folder, where these tests put QUIVEX.CFG. The
    // session is kept after the run so that its final state can be read through Info().
    int RunIn(const fs::path& folder, std::string_view commandTail) {
        const fs::path before = fs::current_path();
        fs::current_path(folder);
        session = std::make_unique<Session>(host);
        const int code = RunDoor(commandTail, *session);
        fs::current_path(before);
        return code;
    }
    const SessionInfo& Info() const { return session->info; }

    // Declared last and so destroyed first, before the platform it was built on. It is null until
    // RunIn has been called.
    std::unique_ptr<Session> session;
};

TEST_F(DoorOnDiskTest, FindsItsFilesWhateverTheirCaseAndLeavesTheUsersFileAlone) {
    // One record of 256 zero bytes, with an 11-character name at offset 0 and an 8-character date
    // at offset 109. With the 100 bytes added below, the file is 356 bytes long.
    std::string users(256, '\0');
    users.replace(0, 11, "BOBBY SMITH");
    users.replace(109, 8, "12-01-26");
    users += std::string(100, 'p');  // a partial record, ignored
    WriteFile("bbs/mwork/users.dat", users);
    WriteFile("quivex.cfg", (root / "bbs").string() + "\r\n\\\r\n100\r\n");
    // The keys are queued before the run because RunDoor returns only when the door has finished.
    // Only "BOBBY" is typed, so the full name on the screen must come from the users file.
    fake.console.Type("BOBBY\rQ\r");
    EXPECT_EQ(RunIn(root, "/L"), 0);
    EXPECT_EQ(Info().exitMessage, "Thanks for using Quivex, Returning to ");
    EXPECT_NE(fake.console.History().find("BOBBY SMITH"), std::string::npos);
    EXPECT_EQ(ReadFile("bbs/mwork/users.dat"), users);
    EXPECT_EQ(Entries("bbs/mwork"), std::set<std::string>{"users.dat"});
}

TEST_F(DoorOnDiskTest, AMissingMworkFolderIsMadeWithTheEmptyUsersFile) {
    fs::create_directories(root / "bbs");
    WriteFile("QUIVEX.CFG", (root / "bbs").string() + "\r\n\\\r\n100\r\n");
    fake.console.Type("q\r");
    EXPECT_EQ(RunIn(root, "/L"), 0);
    EXPECT_NE(fake.console.History().find("Thanks for using Quivex"), std::string::npos)
        << fake.console.History();
    // The folder made takes the upper-case spelling, since there was nothing on disk to match.
    EXPECT_EQ(Entries("bbs"), std::set<std::string>{"MWORK"});
    EXPECT_EQ(fs::file_size(root / "bbs/MWORK/USERS.DAT"), 0u);
}

TEST_F(DoorOnDiskTest, AMissingMainDirectoryIsNeverMade) {
    WriteFile("QUIVEX.CFG", (root / "bbs").string() + "\r\n\\\r\n100\r\n");
    // The error exit also returns 0, so the screen and the disk have to show what happened.
    EXPECT_EQ(RunIn(root, "/L"), 0);
    // The reason wraps where the folder's length puts it.
    std::string shown = fake.console.History();
    // The message is 23 characters long; with 53 spaces it fills 76 columns before the line end.
    const std::string farewell = "Error! Exiting program!" + std::string(53, ' ') + "\n";
    ASSERT_EQ(shown.substr(0, farewell.size()), farewell);
    std::erase(shown, '\n');
    // Erasing the line ends also removed the one that closes the farewell, so the reason starts at
    // index 76, one less than the farewell's 77 characters.
    EXPECT_EQ(shown.substr(farewell.size() - 1), "error: cannot open " +
                                                     (root / "bbs/MWORK").string() +
                                                     "/USERS.DAT: No such file or directory");
    EXPECT_FALSE(fs::exists(root / "bbs"));
}

// A folder is no missing file but one that cannot be read: the error exit.
TEST_F(DoorOnDiskTest, AFolderNamedLikeTheConfigurationFileIsNoConfiguration) {
    fs::create_directories(root / "QUIVEX.CFG");
    EXPECT_EQ(RunIn(root, "/L"), 0);
    // The return code is 0 on a normal exit too, so the text shown is what tells the two outcomes
    // apart.
    EXPECT_EQ(fake.console.History().find("I can not find"), std::string::npos)
        << fake.console.History();
    EXPECT_NE(fake.console.History().find("Error! Exiting program!"), std::string::npos)
        << fake.console.History();
}

}  // namespace
}  // namespace quivex::platform::host
