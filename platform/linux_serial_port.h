#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/caller_presence.h"
#include "platform/serial_port.h"

namespace quivex::platform::host {

// The caller's line on a Linux serial device, pseudo-terminal, or the program's own standard
// input and output. The device's settings are given back exactly as found when it is closed.
class LinuxSerialPort : public SerialPort {
public:
    // onStandardIo runs when the line turns out to be standard input and output.
    explicit LinuxSerialPort(std::function<void()> onStandardIo = {});
    ~LinuxSerialPort() override;
    LinuxSerialPort(const LinuxSerialPort&) = delete;
    LinuxSerialPort& operator=(const LinuxSerialPort&) = delete;

    void SerialOpen(const LineRequest& request) override;
    void SerialSend(std::string_view bytes) override;
    bool SerialCharWaiting() override;
    std::uint8_t SerialReadChar() override;
    bool SerialCarrierLost() override;
    void SerialClose() override;
    bool IsOpen() const override;
    std::string Describe() const override;
    bool CarrierEventPending() const override;
    void ClearCarrierEvent() override;

    // For a wait elsewhere that must not outlive the call; unlike the line's own polls it
    // neither notes a loss nor raises the event.
    CallerPresence Caller() const;

private:
    struct State;
    std::function<void()> onStandardIo_;
    std::unique_ptr<State> state_;
};

}  // namespace quivex::platform::host
