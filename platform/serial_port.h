#pragma once

#include <cstdint>
#include <string_view>

namespace quivex::platform {

// The serial component that carries every byte to and from the caller.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    // port: 1..4 for COM1..COM4, otherwise a UART base address; 0 opens nothing. In driver mode
    // the driver's answer is written back into irq.
    virtual void SerialOpen(std::int16_t port, std::int16_t& irq, std::int16_t dataBits,
                            std::int16_t parity, std::int32_t baud, std::int16_t flow,
                            bool driverMode) = 0;
    virtual void SerialSetCarrierMode(std::int16_t mode) = 0;
    // Sends in order; when the carrier is gone, raises the carrier event and drops the rest.
    virtual void SerialSend(std::string_view bytes) = 0;
    // True when a received byte waits; false and the carrier event when the carrier is gone.
    virtual bool SerialCharWaiting() = 0;
    virtual std::uint8_t SerialReadChar() = 0;
    virtual bool SerialCarrierLost() = 0;
    // Gives the port back as it was found.
    virtual void SerialClose() = 0;

    virtual bool IsOpen() const = 0;
    // carrierEventPending, set only inside SerialSend and SerialCharWaiting.
    virtual bool CarrierEventPending() const = 0;
    virtual void ClearCarrierEvent() = 0;
};

}  // namespace quivex::platform
