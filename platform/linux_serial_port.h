#pragma once

#include <functional>

#include "platform/linux_line_port.h"

namespace quivex::platform::host {

// The caller's line as the request and the machine name it: a serial device or
// pseudo-terminal, the program's own standard input and output, or a socket the board handed
// over. A device's settings are given back exactly as found when it is closed.
class LinuxSerialPort : public LinuxLinePort {
public:
    // onStandardIo runs when the line turns out to be standard input and output.
    explicit LinuxSerialPort(std::function<void()> onStandardIo = {});

    void SerialOpen(const LineRequest& request) override;

private:
    // What the board handed over when no device is named for the port: a terminal on standard
    // input, else the socket the request names, else standard input and output.
    void OpenHandedOver(const LineRequest& request);
    void OpenStandardIo(const LineRequest& request);

    std::function<void()> onStandardIo_;
};

}  // namespace quivex::platform::host
