#include "platform/linux_workers.h"

#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <vector>

namespace quivex::platform::host {
namespace {

std::size_t ProcessorsToRunOn() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return 1;
    }
    return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
}

// Blocks every signal on this thread while it lives, so that a thread it starts has them blocked
// from its first instruction, and so have the threads that one starts.
class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &before_);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t before_;
};

// How long the caller, its own piece done, watches for the others to end before it sleeps: they
// take blocks from one queue and so end within a block of each other, sooner than a sleeping
// thread is woken on a virtual machine. It yields meanwhile, to any thread that is waiting for
// its processor.
constexpr auto kLongestWatchForTheLast = std::chrono::microseconds(200);

}  // namespace

LinuxWorkers::LinuxWorkers(std::size_t most)
    : width_(std::clamp<std::size_t>(ProcessorsToRunOn(), 1, std::max<std::size_t>(most, 1))) {}

LinuxWorkers::~LinuxWorkers() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        quitting_ = true;
    }
    posted_.notify_all();
    if (first_.joinable()) {
        first_.join();
    }
}

void LinuxWorkers::Start(std::function<void()> prepare) {
    if (width_ == 1 || started_) {
        return;
    }
    started_ = true;
    prepare_ = std::move(prepare);
    const SignalsBlocked blocked;
    try {
        first_ = std::thread([this] { LeadTheOthers(); });
    } catch (const std::system_error&) {
        // No thread: every job runs on the calling thread alone.
    }
}

void LinuxWorkers::LeadTheOthers() {
    std::vector<std::thread> others;
    try {
        while (others.size() + 2 < width_) {
            others.emplace_back([this] { Serve(); });
        }
    } catch (const std::system_error&) {
        // Fewer threads: more of each job's pieces run on the calling thread.
    }
    Serve();
    for (std::thread& other : others) {
        other.join();
    }
}

void LinuxWorkers::Run(std::size_t count, const std::function<void(std::size_t)>& piece) {
    count = std::clamp<std::size_t>(count, 1, width_);
    if (count > 1) {
        Start({});
    }
    std::unique_lock<std::mutex> lock(mutex_);
    piece_ = &piece;
    count_ = count;
    nextPiece_ = 1;
    running_ = count_ - 1;
    lock.unlock();
    // One wake from here: the thread woken wakes the others, and this one goes to its piece.
    if (count > 1) {
        posted_.notify_one();
    }
    piece(0);
    lock.lock();
    RunPieces(lock);  // those no thread was free to take
    lock.unlock();
    WatchForTheLast();
    lock.lock();
    ended_.wait(lock, [this] { return running_ == 0; });
    piece_ = nullptr;
}

void LinuxWorkers::WatchForTheLast() const {
    const auto watchEnds = std::chrono::steady_clock::now() + kLongestWatchForTheLast;
    while (running_.load(std::memory_order_acquire) != 0 &&
           std::chrono::steady_clock::now() < watchEnds) {
        std::this_thread::yield();
    }
}

void LinuxWorkers::RunPieces(std::unique_lock<std::mutex>& lock) {
    while (nextPiece_ < count_) {
        const std::size_t index = nextPiece_++;
        const std::function<void(std::size_t)>& piece = *piece_;
        const bool wakeTheOthers = index == 1 && nextPiece_ < count_;
        lock.unlock();
        if (wakeTheOthers) {
            posted_.notify_all();
        }
        piece(index);
        lock.lock();
        if (--running_ == 0) {
            ended_.notify_one();
        }
    }
}

void LinuxWorkers::Serve() {
    try {
        if (prepare_) {
            prepare_();
        }
    } catch (...) {
        // Unprepared: the thread's first piece makes what it needs, or fails as its job's part.
    }
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        posted_.wait(lock, [this] { return quitting_ || nextPiece_ < count_; });
        if (quitting_) {
            return;
        }
        RunPieces(lock);
    }
}

}  // namespace quivex::platform::host
