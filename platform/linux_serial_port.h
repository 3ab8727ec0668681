#pragma once

#include <cstdint>
#include <functional>

#include "platform/linux_line_port.h"

namespace quivex::platform::host {

// The caller's line on a Linux serial device, pseudo-terminal, or the program's own standard
// input and output. The device's settings are given back exactly as found when it is closed.
class LinuxSerialPort : public LinuxLinePort {
public:
    // onStandardIo runs when the line turns out to be standard input and output.
    explicit LinuxSerialPort(std::function<void()> onStandardIo = {});

    void SerialOpen(std::int16_t port, std::int16_t& irq, std::int16_t dataBits,
                    std::int16_t parity, std::int32_t baud, std::int16_t flow,
                    bool driverMode) override;

private:
    std::function<void()> onStandardIo_;
};

}  // namespace quivex::platform::host
