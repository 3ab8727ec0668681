#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/process_table.h"
#include "tests/support/pty_harness.h"

// A long call: a caller who makes 10,000 searches of every kind, typed as fast as the door
// answers. The door holds no more descriptors and no more memory at the end than after the
// first search.

namespace quivex::testing {
namespace {

constexpr int kSearches = 10000;
// Time enough for the whole call, far more than it takes.
constexpr char kMinutesLeft[] = "999";
// A wait of the caller; far more than a search of this board takes, even under sanitizers.
constexpr Millis kCallerWait{10000};

// What the door's resident memory may grow by between the first search and the last. The
// smallest leak the heap can have, one 32-byte block a search, is more than 300 KiB over the
// call; the allowance is 16 pages, for pages of the heap and the stack that later searches touch
// first.
constexpr long kResidentAllowanceKib = 64;

// Under AddressSanitizer freed memory waits in a quarantine of up to 256 MiB, so the door's
// resident memory grows by design; there LeakSanitizer looks for leaks when the door ends, and
// the exit code tells what it found.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMemoryIsTheDoors = false;
#elif defined(__has_feature)
constexpr bool kResidentMemoryIsTheDoors = !__has_feature(address_sanitizer);
#else
constexpr bool kResidentMemoryIsTheDoors = true;
#endif

// 60 users with levels 4 to 240.
std::vector<TestUser> BoardUsers() {
    std::vector<TestUser> users;
    for (int i = 1; i <= 60; ++i) {
        const std::string number = std::to_string(i);
        users.push_back({"CALLER " + number, "HANDLE " + number, "CITY " + number, "02-03-26",
                         static_cast<std::int16_t>(4 * i)});
    }
    return users;
}

// A round of the call: the searches, each kind once (a name that ends the scan on an equal key,
// an alias all users share and that fills pages, a misspelt city, a level search with a page
// pause, a name nobody has), with the help, a refused input and one without a sound key (no
// search is made) between them.
struct Input {
    const char* typed;
    bool search;
};
constexpr Input kRound[] = {
    {"caller 7", true}, {"$handle", true}, {"h", false},          {"@Citty 5", true},
    {"#100+", true},    {"x", false},      {"Nobody Here", true}, {"12345", false},
};

class E2eLongCall : public ::testing::Test {
protected:
    void SetUp() override {
        board.WriteStandardConfig("10");
        DropFileValues drop;
        drop.minutesLeft = kMinutesLeft;
        board.WriteDropFile(drop);
        board.WriteUsers(BoardUsers());
        session = std::make_unique<PtySession>(PtySession::Launch{
            .folder = board.Folder(),
            .environment = {{"QUIVEX_COM1", caller.DevicePath()},
                            {"QUIVEX_LOG", (board.Folder() / "QUIVEX.LOG").string()}}});
        ASSERT_TRUE(caller.WaitFor(kLongPrompt)) << "caller got: " << caller.Received();
    }

    // Types the input and answers its page pauses, Enter at the first and N at the next; false
    // when a prompt does not come.
    bool Enter(const std::string& typed) {
        std::string keys = typed + "\r";
        for (int pauses = 0;; ++pauses) {
            // The sysop's screen is read too, so that the door never waits on it.
            session->WaitUntil([](const TerminalScreen&) { return false; }, Millis(0));
            caller.Type(keys);
            const std::optional<std::size_t> prompt =
                caller.WaitForAny({kLongPrompt, kMorePrompt}, kCallerWait);
            if (!prompt) {
                return false;
            }
            if (*prompt == 0) {
                return true;
            }
            keys = pauses == 0 ? "\r" : "n\r";
        }
    }

    struct Footprint {
        std::vector<int> descriptors;
        long residentKib = 0;
    };

    Footprint DoorFootprint() const {
        return {OpenDescriptors(session->Pid()).value_or(std::vector<int>{}),
                ResidentKib(session->Pid()).value_or(0)};
    }

    TempBoard board;
    CallerLine caller;
    std::unique_ptr<PtySession> session;
};

TEST_F(E2eLongCall, HoldsTheSameDescriptorsAndMemoryAfter10000SearchesAsAfterTheFirst) {
    std::optional<Footprint> first;
    int searches = 0;
    for (std::size_t input = 0; searches < kSearches; ++input) {
        const Input& next = kRound[input % std::size(kRound)];
        ASSERT_TRUE(Enter(next.typed))
            << "no prompt after \"" << next.typed << "\", search " << searches << "\n"
            << session->Dump();
        searches += next.search ? 1 : 0;
        if (!first && searches == 1) {
            first = DoorFootprint();
        }
    }
    const Footprint last = DoorFootprint();

    ASSERT_FALSE(first->descriptors.empty()) << "the door's descriptors cannot be read";
    EXPECT_EQ(last.descriptors, first->descriptors);
    EXPECT_GT(first->residentKib, 0);
    if (kResidentMemoryIsTheDoors) {
        EXPECT_LE(last.residentKib, first->residentKib + kResidentAllowanceKib)
            << "resident memory after the first search: " << first->residentKib
            << " KiB; after the last: " << last.residentKib << " KiB";
    }

    caller.Type("q\r");
    EXPECT_TRUE(caller.WaitFor(kQuitFarewell, kCallerWait)) << session->Dump();
    EXPECT_EQ(session->WaitForExit(kCallerWait), ExitStatus::Exited(0)) << session->Dump();
}

}  // namespace
}  // namespace quivex::testing
