#pragma once

#include <cstdint>

#include "platform/serial_port.h"

namespace quivex {

// The caller's line and its carrier watch, from the open to the close.
class CallerLink {
public:
    explicit CallerLink(platform::SerialPort& line) : line_(line) {}

    // Opens the line and arms the carrier watch.
    void OpenCallerLink(const platform::LineRequest& request);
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
