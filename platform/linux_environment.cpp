/*
 * Looks variables up in the process environment.
 */
#include "platform/linux_environment.h"

#include <cstdlib>

namespace quivex::platform::host {

std::optional<std::string> LinuxEnvironment::Variable(std::string_view name) {
    // The view need not end in a null, which getenv requires, hence the copy.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

}  // namespace quivex::platform::host
