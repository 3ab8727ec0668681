#pragma once

#include <memory>
#include <string>

#include "platform/linux_line.h"

namespace quivex::platform::host {

// The caller's line on a connected stream socket the door inherited (TCP or AF_UNIX). The peer
// closing, resetting or half-closing the connection is a lost carrier. The descriptor's settings
// are never changed (the board shares them), and it stays open when the line is closed.
std::unique_ptr<LinuxLine> OpenSocketLine(int descriptor, Telnet telnet);

// True when descriptor is open and names a stream socket that is not listening: a caller's
// connection, or one whose caller has gone already (the line then ends the call at once).
bool IsStreamSocket(int descriptor);

// What a socket line is, for the sysop's log.
std::string SocketDescription(int descriptor, Telnet telnet);

}  // namespace quivex::platform::host
