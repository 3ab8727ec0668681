#pragma once

#include <memory>
#include <string>

#include "platform/caller_presence.h"
#include "platform/linux_caller_connection.h"
#include "platform/serial_port.h"

namespace quivex::platform::host {

// The line operations every kind of Linux line shares, over the connection its SerialOpen makes:
// the carrier event, and a line that was never opened, whose waits still see a signal.
class LinuxLinePort : public SerialPort {
public:
    LinuxLinePort() = default;
    ~LinuxLinePort() override;
    LinuxLinePort(const LinuxLinePort&) = delete;
    LinuxLinePort& operator=(const LinuxLinePort&) = delete;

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

protected:
    // The connection SerialOpen made, or none, and what it is for the log.
    void Attach(std::unique_ptr<CallerConnection> connection, std::string description);

private:
    std::unique_ptr<CallerConnection> connection_;
    std::string description_;
    bool carrierEventPending_ = false;
};

}  // namespace quivex::platform::host
