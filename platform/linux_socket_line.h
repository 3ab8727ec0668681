#pragma once

#include <cstdint>
#include <memory>

#include "platform/linux_line_port.h"

namespace quivex::platform::host {

// Whether the caller's connection speaks telnet, or carries every byte as it is.
enum class Telnet { kOff, kOn };

// The caller's line on a connected stream socket the door inherited (TCP or AF_UNIX). The peer
// closing, resetting or half-closing the connection is a lost carrier. The descriptor's settings
// are never changed (the board shares them), and it stays open when the line is closed.
class LinuxSocketLine : public LinuxLinePort {
public:
    LinuxSocketLine(int descriptor, Telnet telnet);

    // The line is the descriptor: the port and its settings select nothing.
    void SerialOpen(std::int16_t port, std::int16_t& irq, std::int16_t dataBits,
                    std::int16_t parity, std::int32_t baud, std::int16_t flow,
                    bool driverMode) override;

private:
    int descriptor_;
    Telnet telnet_;
};

// True when descriptor is open and names a stream socket that is not listening: a caller's
// connection, or one whose caller has gone already (the line then ends the call at once).
bool IsStreamSocket(int descriptor);

// The line on an inherited socket, for a start-up that chooses between the kinds of line.
std::unique_ptr<LinuxLinePort> MakeSocketLine(int descriptor, Telnet telnet);

}  // namespace quivex::platform::host
