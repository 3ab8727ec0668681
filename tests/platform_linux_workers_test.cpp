#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/linux_workers.h"

namespace quivex::platform::host {
namespace {

// What ran where, as the pieces of a job record it.
struct Ledger {
    std::mutex mutex;
    std::vector<std::thread::id> threadOf;  // by piece index
    std::vector<int> runs;                  // by piece index

    explicit Ledger(std::size_t pieces) : threadOf(pieces), runs(pieces) {}
    void Note(std::size_t index) {
        const std::lock_guard<std::mutex> lock(mutex);
        threadOf[index] = std::this_thread::get_id();
        ++runs[index];
    }
};

// Runs jobs until `enough` says so, giving the threads their time to become ready; false when
// ten seconds are not enough.
template <typename Job, typename Enough>
bool RunJobsUntil(Job job, Enough enough) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int done = 0; std::chrono::steady_clock::now() < deadline; ++done) {
        job(done);
        if (enough(done)) {
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}

TEST(LinuxWorkersTest, IsNoWiderThanAskedOrThanTheProcessors) {
    EXPECT_EQ(LinuxWorkers(1).Width(), 1u);
    EXPECT_GE(LinuxWorkers(4).Width(), 1u);
    EXPECT_LE(LinuxWorkers(4).Width(), std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_LE(LinuxWorkers(4).Width(), 4u);
}

// Job after job, of every count, each piece runs once: the first on the caller's thread, and
// the others on the workers' threads, or on the caller's when none was free to take them.
TEST(LinuxWorkersTest, RunsEveryPieceOfEachJobOnceTheFirstOnTheCallersThread) {
    LinuxWorkers workers(4);
    const std::size_t width = workers.Width();
    std::set<std::thread::id> workersThreads;
    const auto runJob = [&](int job) {
        const std::size_t count = 1 + static_cast<std::size_t>(job) % width;
        Ledger ledger(width);
        workers.Run(count, [&](std::size_t index) { ledger.Note(index); });
        EXPECT_EQ(ledger.threadOf[0], std::this_thread::get_id());
        for (std::size_t index = 0; index < width; ++index) {
            ASSERT_EQ(ledger.runs[index], index < count ? 1 : 0) << "job " << job;
            if (index < count && ledger.threadOf[index] != std::this_thread::get_id()) {
                workersThreads.insert(ledger.threadOf[index]);
            }
        }
    };
    EXPECT_TRUE(RunJobsUntil(
        runJob, [&](int job) { return workersThreads.size() == width - 1 && job >= 300; }));
}

// Each thread of the workers runs what Start gives it to prepare before it takes a piece.
TEST(LinuxWorkersTest, EachThreadIsPreparedBeforeItsFirstPiece) {
    thread_local bool prepared = false;
    LinuxWorkers workers(4);
    std::atomic<int> unprepared = 0;
    std::atomic<int> onWorkers = 0;
    const std::thread::id caller = std::this_thread::get_id();
    workers.Start([] { prepared = true; });
    const auto runJob = [&](int) {
        workers.Run(workers.Width(), [&](std::size_t) {
            if (std::this_thread::get_id() != caller) {
                ++onWorkers;
                unprepared += prepared ? 0 : 1;
            }
        });
    };
    const int pieces = 300 * static_cast<int>(workers.Width() - 1);
    EXPECT_TRUE(RunJobsUntil(runJob, [&](int job) { return onWorkers >= pieces && job >= 300; }));
    EXPECT_EQ(unprepared, 0);
    EXPECT_FALSE(prepared);  // never on the caller's thread
}

// A preparation that fails ends neither its thread nor the door: the jobs run as ever.
TEST(LinuxWorkersTest, APreparationThatThrowsLeavesTheJobsToRun) {
    LinuxWorkers workers(4);
    workers.Start([] { throw std::runtime_error("no room"); });
    for (int job = 0; job < 100; ++job) {
        Ledger ledger(workers.Width());
        workers.Run(workers.Width(), [&](std::size_t index) { ledger.Note(index); });
        ASSERT_EQ(std::count(ledger.runs.begin(), ledger.runs.end(), 1),
                  static_cast<std::ptrdiff_t>(workers.Width()));
    }
}

std::atomic<int> caught = 0;
extern "C" void CountSignal(int) {
    ++caught;
}

// A signal for the process waits for the thread that takes it, never for a worker: here the
// test's thread keeps it blocked while the workers run, and takes it once it lets it through.
TEST(LinuxWorkersTest, NoWorkerTakesASignal) {
    if (LinuxWorkers(4).Width() == 1) {
        GTEST_SKIP() << "one processor: no workers";
    }
    struct sigaction action {};
    action.sa_handler = CountSignal;
    sigemptyset(&action.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &before), 0);
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    caught = 0;
    {
        LinuxWorkers workers(4);
        workers.Start({});
        ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &usr1, nullptr), 0);
        ASSERT_EQ(kill(getpid(), SIGUSR1), 0);
        // Every worker wakes and sleeps again: one that took signals would take it now.
        const std::thread::id caller = std::this_thread::get_id();
        std::set<std::thread::id> woken;
        std::mutex wokenMutex;
        const auto runJob = [&](int) {
            workers.Run(workers.Width(), [&](std::size_t) {
                const std::lock_guard<std::mutex> lock(wokenMutex);
                woken.insert(std::this_thread::get_id());
            });
        };
        EXPECT_TRUE(RunJobsUntil(
            runJob, [&](int job) { return woken.size() == workers.Width() && job >= 20; }));
        EXPECT_EQ(woken.count(caller), 1u);
        EXPECT_EQ(caught, 0);
        sigset_t pending;
        sigpending(&pending);
        EXPECT_EQ(sigismember(&pending, SIGUSR1), 1);
        ASSERT_EQ(pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr), 0);
    }
    EXPECT_EQ(caught, 1);
    sigaction(SIGUSR1, &before, nullptr);
}

}  // namespace
}  // namespace quivex::platform::host
