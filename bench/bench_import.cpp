// What importing a board's user base of 100,000 users costs, for each kind of base: the readers
// alone, in-process, and the whole import command as a board runs it before the door (process
// start, reading, the records, writing beside the users file and the rename).
// Usage: bench_import [--users=100000] [--benchmark_* flags]

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "records/user_record.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/user_base_writers.h"
#include "tools/import/user_base_kind.h"

namespace {

namespace fs = std::filesystem;
using quivex::testing::BaseUser;
using quivex::testing::UserBaseFormat;

// Stands in when no --users= argument is given.
constexpr int kDefaultUsers = 100000;
constexpr std::uint32_t kSeed = 0x5155'4958;

// The names differ in length and one surname has a code page 437 letter, so the readers don't see
// fields of one size only.
constexpr std::string_view kFirstNames[] = {"John",  "Mary",    "Robert", "Patricia",    "Michael",
                                            "Linda", "William", "Greta",  "Bartholomew", "Ann"};
constexpr std::string_view kLastNames[] = {
    "Smith", "Johnson", "M\x81ller", "Brown", "Fitzgerald-Worthington", "Davis", "Garcia", "Lee"};
constexpr std::string_view kCities[] = {
    "Dallas",      "Austin",     "Z\x81rich",           "El Paso",
    "Springfield", "Fort Worth", "Llanfairpwllgwyngyll"};

// Invented users, the same on every run: one in fifty deleted, one in forty locked out, one in
// thirty never called.
std::vector<BaseUser> InventedUsers(int count) {
    std::mt19937 random(kSeed);
    // std::size takes the length from the array itself, so one lambda serves all three lists.
    auto pick = [&random](const auto& list) {
        return std::string(list[random() % std::size(list)]);
    };
    std::vector<BaseUser> users;
    users.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        BaseUser user;
        // The index at the end makes every real name unique, and the handle below likewise:
        // "Robert" at 12 gives "Robe12".
        user.realName = pick(kFirstNames) + " " + pick(kLastNames) + " " + std::to_string(i);
        user.handle = pick(kFirstNames).substr(0, 4) + std::to_string(i);
        user.city = pick(kCities);
        user.state = "TX";
        // The random draws are skipped as well for a user who never called, so changing the 30
        // changes the values of the users after it.
        if (i % 30 != 0) {
            // Years run from 1995 to 2025, and days stop at 28 so that each date exists in any
            // month.
            user.lastCall = quivex::testing::CallTime{static_cast<int>(1995 + random() % 31),
                                                      static_cast<int>(1 + random() % 12),
                                                      static_cast<int>(1 + random() % 28)};
        }
        user.level = static_cast<int>(random() % 100);
        user.groups = {"users"};
        // The remainders keep the special cases apart: a deleted user's index ends in 7, a locked
        // one's in 3 and a never-called one's in 0.
        user.deleted = i % 50 == 7;
        user.locked = i % 40 == 3;
        users.push_back(std::move(user));
    }
    return users;
}

void ReadersAlone(benchmark::State& state, UserBaseFormat format, const fs::path& source) {
    // Looked up before the timed loop. The result is dereferenced unchecked, so each format's kind
    // must be a name that KindNamed knows.
    const auto kind = *quivex::import::KindNamed(quivex::testing::FactsOf(format).kind);
    std::size_t users = 0;
    for (auto _ : state) {
        users = quivex::import::ReadUserBase(kind, source).users.size();
        // Keeps the compiler from dropping the read as work without a use.
        benchmark::DoNotOptimize(users);
    }
    state.counters["users"] = static_cast<double>(users);
}

void ImportCommand(benchmark::State& state, UserBaseFormat format, const fs::path& source,
                   const fs::path& usersFile) {
    // The shell that std::system starts needs the single quotes for paths with blanks. A path must
    // not contain a single quote itself.
    const std::string command = std::string("'") + QUIVEX_USERS_TOOL + "' import " +
                                quivex::testing::FactsOf(format).kind + " '" + source.string() +
                                "' '" + usersFile.string() + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            // After SkipWithError the loop has to be left by hand.
            break;
        }
    }
    // Counted from the size of the file written, so it shows the records the import produced and
    // not the users put in.
    state.counters["users"] = static_cast<double>(fs::file_size(usersFile) / quivex::kRecordSize);
}

// Takes --users= out of argv and closes the gap, so the benchmark library sees only its own flags.
// Of three arguments with --users=500 in the middle, two remain and argc becomes 2.
int UsersFromArguments(int& argc, char** argv) {
    int users = kDefaultUsers;
    // Starts at 1 to leave the program name in place.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with("--users=")) {
            users = std::stoi(std::string(argument.substr(8)));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return users;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before Initialize, which gets the shortened list.
    const int count = UsersFromArguments(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Must live until the benchmarks have run, because they read and write inside it.
    const quivex::testing::ScratchFolder folder("quivex-bench-import");
    const std::vector<BaseUser> users = InventedUsers(count);
    for (const UserBaseFormat format : quivex::testing::kAllFormats) {
        const auto& facts = quivex::testing::FactsOf(format);
        // Each format has a folder of its own, as they all write a users file with the same name.
        const fs::path source = folder.Path() / facts.label / facts.fileName;
        fs::create_directories(source.parent_path());
        quivex::testing::WriteUserBase(format, source, users);
        const fs::path usersFile = source.parent_path() / "USERS.DAT";
        // Registering only stores the function with copies of its arguments, which it needs
        // because `source` ends with this round of the loop.
        benchmark::RegisterBenchmark((std::string("readers/") + facts.label).c_str(), ReadersAlone,
                                     format, source)
            ->Unit(benchmark::kMillisecond);
        // Measured by the clock on the wall, since the work happens in another process and this
        // one's CPU time would show almost none of it.
        benchmark::RegisterBenchmark((std::string("import command/") + facts.label).c_str(),
                                     ImportCommand, format, source, usersFile)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
