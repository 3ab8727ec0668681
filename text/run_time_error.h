#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace quivex {

// A failed operation: it is abandoned and the session ends through the error exit.
struct RunTimeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Runs `operation`; a run-time error it meets comes out with `where` (a file, a record; or a
// function that names it, called only then) put in front of its reason, for the sysop's log.
template <typename Where, typename Operation>
decltype(auto) Naming(const Where& where, Operation&& operation) {
    try {
        return operation();
    } catch (const RunTimeError& error) {
        if constexpr (std::is_invocable_v<const Where&>) {
            throw RunTimeError(where() + ": " + error.what());
        } else {
            throw RunTimeError(std::string(where) + ": " + error.what());
        }
    }
}

}  // namespace quivex
