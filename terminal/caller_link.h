#pragma once

#include <cstdint>

#include "platform/serial_port.h"

namespace quivex {

// What the caller's line is opened with.
struct LineRequest {
    std::int16_t port = 0;
    std::int16_t irq = 0;
    std::int32_t baud = 0;
    std::int16_t flow = 0;
    bool driverMode = false;
};

// The caller's line and its carrier watch, from the open to the close.
class CallerLink {
public:
    explicit CallerLink(platform::SerialPort& line) : line_(line) {}

    // Opens the line and arms the carrier watch.
    void OpenCallerLink(const LineRequest& request);
    // Takes up a carrier loss the line has noticed: throws CarrierLost once the watch is armed.
    void PollCarrierEvent();
    // Gives the line back, when it was opened.
    void CloseCallerLink();

private:
    platform::SerialPort& line_;
    bool opened_ = false;
    bool watchArmed_ = false;
};

}  // namespace quivex
