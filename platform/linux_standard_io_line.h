#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/linux_line_settings.h"

namespace quivex::platform::host {

// True when the device named for a port is "-": the program's own standard input and output.
bool IsStandardIo(const std::string& device);

// Standard input then standard output, taken over as wanted; nothing, with both as found, when
// either cannot be. They are to be given back in the reverse order.
std::optional<std::vector<Endpoint>> TakeOverStandardIo(const LineSettings& wanted);

}  // namespace quivex::platform::host
