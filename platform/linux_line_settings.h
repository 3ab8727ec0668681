#pragma once

#include "platform/caller_line.h"

#include <termios.h>

#include <cstdint>
#include <optional>

namespace quivex::platform::host {

struct LineSettings {
    std::int32_t baud;
    FlowControl flow;
};

// One descriptor of the link and what it looked like before the link took it.
struct Endpoint {
    int fd = -1;
    int fileFlags = 0;
    std::optional<termios> settings;  // a terminal's
    std::optional<int> modemLines;    // a serial device's
};

// True for a rate a FOSSIL driver has a code for.
bool IsDriverRate(std::int32_t baud);

// Makes fd non-blocking, a terminal raw 8N1 at the nearest rate it takes, and raises DTR and RTS
// where there are modem lines; nothing when fd's flags cannot be read.
std::optional<Endpoint> TakeOver(int fd, const LineSettings& wanted);

// Puts the settings, the modem lines and the file flags back as TakeOver found them; `when` is
// TCSANOW or TCSADRAIN.
void GiveBack(const Endpoint& endpoint, int when);

}  // namespace quivex::platform::host
