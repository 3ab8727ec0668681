#pragma once

#include <cstddef>
#include <functional>

namespace quivex::platform {

// Runs the pieces of one job side by side, on as many of the machine's processors as it lends.
// The pieces of a job share its work out among themselves as they run, so that the first piece
// alone can do all of it: a machine that gives fewer threads than asked for runs fewer pieces.
class Workers {
public:
    virtual ~Workers() = default;
    // How many pieces Run takes at most: 1 where there is one processor to run them.
    virtual std::size_t Width() const = 0;
    // Starts the threads without waiting for them, each running prepare() first, so that the
    // first job need not wait for them. Run starts them, with nothing to prepare, when this has
    // not been done.
    virtual void Start(std::function<void()> prepare) = 0;
    // Runs piece(0) on the calling thread, the only one that may use the other services, and
    // as many of piece(1) to piece(count - 1) as there are threads ready, each on one of them;
    // returns when all that run have ended. count is from 1 to Width(). A piece must not throw.
    virtual void Run(std::size_t count, const std::function<void(std::size_t)>& piece) = 0;
};

}  // namespace quivex::platform
