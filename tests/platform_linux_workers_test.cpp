#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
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
    std::size_t Ran() const {
        return static_cast<std::size_t>(std::count(runs.begin(), runs.end(), 1));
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

// Job after job, of every count: the first piece runs on the caller's thread, and the others,
// each at most once, as many as there are threads ready, then all of them, each on a thread of
// the workers'. A job that is shorter than the last leaves the threads it does not need out.
TEST(LinuxWorkersTest, RunsThePiecesOfEachJobOnceTheFirstOnTheCallersThread) {
    LinuxWorkers workers(4);
    const std::size_t width = workers.Width();
    std::set<std::thread::id> threads;
    bool allRan = false;
    const auto runJob = [&](int job) {
        const std::size_t count = 1 + static_cast<std::size_t>(job) % width;
        Ledger ledger(width);
        workers.Run(count, [&](std::size_t index) { ledger.Note(index); });
        ASSERT_EQ(ledger.runs[0], 1);
        EXPECT_EQ(ledger.threadOf[0], std::this_thread::get_id());
        const std::size_t ran = ledger.Ran();
        for (std::size_t index = 0; index < width; ++index) {
            ASSERT_EQ(ledger.runs[index], index < ran ? 1 : 0) << "job " << job;
        }
        for (std::size_t index = 1; index < ran; ++index) {
            EXPECT_NE(ledger.threadOf[index], std::this_thread::get_id());
            threads.insert(ledger.threadOf[index]);
        }
        allRan = allRan || (count == width && ran == width);
    };
    EXPECT_TRUE(RunJobsUntil(runJob, [&](int job) { return allRan && job >= 300; }));
    EXPECT_EQ(threads.size(), width - 1);
}

// Each thread runs what Start gives it to prepare before it takes a piece.
TEST(LinuxWorkersTest, EachThreadIsPreparedBeforeItsFirstPiece) {
    thread_local bool prepared = false;
    LinuxWorkers workers(4);
    std::atomic<int> unprepared = 0;
    std::atomic<int> ran = 0;
    workers.Start([] { prepared = true; });
    const auto runJob = [&](int) {
        workers.Run(workers.Width(), [&](std::size_t index) {
            if (index > 0) {
                ++ran;
                unprepared += prepared ? 0 : 1;
            }
        });
    };
    const int pieces = 300 * static_cast<int>(workers.Width() - 1);
    EXPECT_TRUE(RunJobsUntil(runJob, [&](int job) { return ran >= pieces && job >= 300; }));
    EXPECT_EQ(unprepared, 0);
    EXPECT_FALSE(prepared);  // never on the caller's thread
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
        int full = 0;
        const auto runJob = [&](int) {
            std::atomic<std::size_t> ran = 0;
            workers.Run(workers.Width(), [&](std::size_t) { ++ran; });
            full += ran == workers.Width() ? 1 : 0;
        };
        EXPECT_TRUE(RunJobsUntil(runJob, [&](int) { return full >= 20; }));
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
