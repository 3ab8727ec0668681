#pragma once

#include <functional>
#include <memory>

#include "platform/caller_line.h"
#include "platform/linux_line.h"

namespace quivex::platform::host {

// The caller's line as the request and the machine name it: a serial device or
// pseudo-terminal, the program's own standard input and output, or a socket the board handed
// over; nothing when none can be opened. onStandardIo runs when the line turns out to be
// standard input and output.
std::unique_ptr<LinuxLine> OpenLinuxLine(const LineRequest& request,
                                         const std::function<void()>& onStandardIo);

}  // namespace quivex::platform::host
