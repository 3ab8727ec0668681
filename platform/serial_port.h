#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quivex::platform {

enum class FlowControl { kNone, kRtsCts };
// Whether the caller's connection speaks telnet, or carries every byte as it is.
enum class Telnet { kOff, kOn };

// What the caller's line is opened with. Data bits, parity and stop bits are always 8N1.
struct LineRequest {
    std::int16_t port = 0;  // 1..4 for COM1..COM4, otherwise a UART base address; 0 opens nothing
    std::int16_t irq = 0;   // goes with a base address; the kernel knows each device's own
    std::int32_t baud = 0;
    FlowControl flow = FlowControl::kNone;
    bool driverMode = false;  // a FOSSIL driver's rule: only its seven rates are accepted
    // A descriptor the board names as the caller's connection (DOOR32.SYS line 2).
    std::optional<int> handedOver{};
    // Telnet on the line; without a say, on for a socket and off for standard input and output.
    std::optional<Telnet> telnet{};
};

// The serial component that carries every byte to and from the caller.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Opens the line and watches its carrier from then on; a line that cannot be opened stays
    // closed, and every operation on a closed line does nothing.
    virtual void SerialOpen(const LineRequest& request) = 0;
    // Sends in order; when the carrier is gone, raises the carrier event and drops the rest.
    virtual void SerialSend(std::string_view bytes) = 0;
    // True when a received byte waits; false and the carrier event when the carrier is gone.
    virtual bool SerialCharWaiting() = 0;
    virtual std::uint8_t SerialReadChar() = 0;
    virtual bool SerialCarrierLost() = 0;
    // Gives the port back as it was found.
    virtual void SerialClose() = 0;

    virtual bool IsOpen() const = 0;
    // What the line is, for the sysop's log: a device, standard input and output, a socket.
    virtual std::string Describe() const = 0;
    // carrierEventPending, set only inside SerialSend and SerialCharWaiting.
    virtual bool CarrierEventPending() const = 0;
    virtual void ClearCarrierEvent() = 0;
};

}  // namespace quivex::platform
