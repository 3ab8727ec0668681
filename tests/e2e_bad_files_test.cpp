#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/folder_listing.h"
#include "tests/support/program_texts.h"
#include "tests/support/pty_harness.h"
#include "tests/support/question_driver.h"
#include "tests/support/random_bytes.h"
#include "tests/support/unprivileged_launch.h"

// The real program on boards whose files are broken in every way a board's files get broken:
// whatever it is given, it ends by itself with exit code 0, says only its own texts, leaves the
// board's files as they were and gives the terminals back as it found them.

namespace quivex::testing {
namespace {

namespace fs = std::filesystem;

// Far longer than any of these boards takes: a door still running then has hung.
constexpr auto kDidNotHang = std::chrono::seconds(10);
constexpr std::uint32_t kSeed = 0x51DE5EED;
constexpr std::size_t kFewMegabytes = 3 * 1024 * 1024;
constexpr char kCtrlZ = '\x1a';
constexpr char kTextLineBytes[] = "\r\n\x1a";  // bytes a generated line must not hold
constexpr char kUsersFile[] = "MWORK/USERS.DAT";

// The queries of every session, one for each kind of search, then help; "q" once they are used
// up. Page pauses are answered y twice, then n.
const CallerScript kScript{{"smith", "$bob", "@dallas", "#0+", "h"}, 2};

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
    // Something is there, but no file to read: the error exit, its reason in the log.
    {"ConfigIsAFolder", 1, ConfigIsAFolder, kErrorFarewell},
    {"ConfigIsAFifo", 1, ConfigIsAFifo, kErrorFarewell},
    {"ConfigUnreadable", 1, ConfigUnreadable, kErrorFarewell},
    {"ConfigPortWithoutIrq", 1, ConfigPortWithoutIrq, kBadPort},
    {"DropFileTruncated", 5, DropFileTruncated},
    {"DropFileOversized", 3, DropFileOversized},
    {"DropFileRandomBytes", 4, DropFileRandomBytes, kErrorFarewell},
    {"DropFileRandomValues", 5, DropFileRandomValues},
    {"DropFileRiddledWithCtrlZ", 4, DropFileRiddledWithCtrlZ},
    {"DropFileIsAFolder", 1, DropFileIsAFolder, kNoDropFile},
    {"DropFileUnreadable", 1, DropFileUnreadable, kErrorFarewell},
    {"UsersRecordWithoutNul", 2, UsersRecordWithoutNul, kErrorFarewell},
    {"UsersPartialRecord", 2, UsersPartialRecord, kQuitFarewell},
    {"UsersNoise", 2, UsersNoise},
    {"UsersNoiseWithNuls", 2, UsersNoiseWithNuls},
    {"UsersIsAFolder", 1, UsersIsAFolder, kErrorFarewell},
    {"UsersFolderIsAFile", 1, UsersFolderIsAFile, kErrorFarewell},
    {"UsersFolderMissing", 1, UsersFolderMissing, kQuitFarewell},
    {"UsersFileMissing", 2, UsersFileMissing, kQuitFarewell},
    {"UsersUnreadable", 1, UsersUnreadable, kErrorFarewell},
    {"UsersIsAFifo", 1, UsersIsAFifo, kErrorFarewell},
};
void PrintTo(const Generator& generator, std::ostream* out) {
    *out << generator.name;
}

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
        const ProgramTexts texts(plan.boardName, users, kScript);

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

        QuestionDriver driver(*session, caller.get(), texts, kScript);
        const ExitStatus status = driver.Run(kDidNotHang);

        ASSERT_EQ(status, ExitStatus::Exited(0)) << "within " << kDidNotHang.count() << " s\n"
                                                 << session->Dump();
        driver.LookAtTheScreen();
        const TerminalScreen& screen = session->Screen();
        EXPECT_TRUE(texts.EndsTheScreen(screen)) << "the door ends by saying why\n"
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
            // The one file the door may make: the users file it did not find, empty, with its
            // folder when the main directory had none.
            if (before.count("MWORK") == 0) {
                EXPECT_EQ(after.count("MWORK"), 1u);
                after.erase("MWORK");
            }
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
