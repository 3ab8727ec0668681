/*
 * Answers the Environment interface from the process's own variables, keeping no state itself.
 */
#pragma once

#include "platform/environment.h"

namespace quivex::platform::host {

class LinuxEnvironment : public Environment {
public:
    std::optional<std::string> Variable(std::string_view name) override;
};

}  // namespace quivex::platform::host
