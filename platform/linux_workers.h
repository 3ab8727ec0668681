#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/workers.h"

namespace quivex::platform::host {

// Threads kept asleep between jobs. The main thread starts only the first of them, which starts
// the others, so that starting them costs the door's start-up next to nothing. None of them
// takes a signal: a hang-up always reaches the thread that waits for the caller. A thread the
// system refuses is done without.
class LinuxWorkers : public Workers {
public:
    // At most `most` pieces at once, and no more than the processors the door may run on.
    explicit LinuxWorkers(std::size_t most);
    ~LinuxWorkers() override;
    LinuxWorkers(const LinuxWorkers&) = delete;
    LinuxWorkers& operator=(const LinuxWorkers&) = delete;

    std::size_t Width() const override { return width_; }
    void Start(std::function<void()> prepare) override;
    void Run(std::size_t count, const std::function<void(std::size_t)>& piece) override;

private:
    void LeadTheOthers();
    void Serve();
    // Yields a while for the job's other pieces to end, before the caller sleeps till they do.
    void WatchForTheLast() const;
    // Runs the job's pieces that no thread has taken yet, one after the other; the first thread
    // to take a piece wakes the others.
    void RunPieces(std::unique_lock<std::mutex>& lock);

    std::size_t width_;
    bool started_ = false;
    std::function<void()> prepare_;  // set before the threads start, never after
    std::thread first_;              // which gives back the others
    std::mutex mutex_;
    std::condition_variable posted_;
    std::condition_variable ended_;
    const std::function<void(std::size_t)>* piece_ = nullptr;
    std::size_t count_ = 0;
    std::size_t nextPiece_ = 0;  // of the job, the next one no thread has taken
    // Pieces of the job but the first that have not ended: changed under the mutex, and watched
    // without it by the caller at the job's end.
    std::atomic<std::size_t> running_ = 0;
    bool quitting_ = false;
};

}  // namespace quivex::platform::host
