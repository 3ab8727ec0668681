#pragma once

#include <memory>

#include "platform/linux_caller_connection.h"
#include "platform/linux_line_port.h"

namespace quivex::platform::host {

// The caller's connection on a connected stream socket the door inherited (TCP or AF_UNIX). The
// peer closing, resetting or half-closing the connection is a lost carrier. The descriptor's
// settings are never changed (the board shares them), and it stays open when the line is closed.
std::unique_ptr<CallerConnection> OpenSocketConnection(int descriptor, Telnet telnet);

// A line that is always that socket, whatever the request names.
class LinuxSocketLine : public LinuxLinePort {
public:
    LinuxSocketLine(int descriptor, Telnet telnet) : descriptor_(descriptor), telnet_(telnet) {}

    void SerialOpen(const LineRequest& request) override;

private:
    int descriptor_;
    Telnet telnet_;
};

// True when descriptor is open and names a stream socket that is not listening: a caller's
// connection, or one whose caller has gone already (the line then ends the call at once).
bool IsStreamSocket(int descriptor);

// What a socket line is, for the sysop's log.
std::string SocketDescription(int descriptor, Telnet telnet);

}  // namespace quivex::platform::host
