#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quivex::platform {

// The settings a board or sysop gives the door in its environment.
class Environment {
public:
    virtual ~Environment() = default;
    // The variable's value, or nothing when it is not set.
    virtual std::optional<std::string> Variable(std::string_view name) = 0;
};

}  // namespace quivex::platform
