#pragma once

#include <cstddef>
#include <functional>

namespace quivex::platform {

// Runs the pieces of one job side by side, on as many of the machine's processors as it lends.
class Workers {
public:
    virtual ~Workers() = default;
    // How many pieces Run takes at most: 1 where there is one processor to run them.
    virtual std::size_t Width() const = 0;
    // Starts the threads without waiting for them, each running prepare() first, so that the
    // first job need not wait for them; a prepare() that throws leaves its thread unprepared. A job
    // of more than one piece starts them, with nothing to prepare, when this has not been done.
    virtual void Start(std::function<void()> prepare) = 0;
    // Runs piece(0) to piece(count - 1), count from 1 to Width(), each once, and returns when all
    // have ended. piece(0) runs on the calling thread, the only one that may use the other
    // services; the others on the threads free to take them, and on the calling thread those
    // that none has taken when piece(0) ends. A piece must not throw.
    virtual void Run(std::size_t count, const std::function<void(std::size_t)>& piece) = 0;
};

}  // namespace quivex::platform
