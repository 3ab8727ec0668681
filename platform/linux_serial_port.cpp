// Placeholder until the serial line lands: a line that is never open.
#include "platform/linux_serial_port.h"

namespace quivex::platform::host {

struct LinuxSerialPort::State {};

LinuxSerialPort::LinuxSerialPort(std::function<void()> onStandardIo)
    : onStandardIo_(std::move(onStandardIo)), state_(std::make_unique<State>()) {}
LinuxSerialPort::~LinuxSerialPort() = default;
void LinuxSerialPort::SerialOpen(std::int16_t, std::int16_t&, std::int16_t, std::int16_t,
                                 std::int32_t, std::int16_t, bool) {}
void LinuxSerialPort::SerialSetCarrierMode(std::int16_t) {}
void LinuxSerialPort::SerialSend(std::string_view) {}
bool LinuxSerialPort::SerialCharWaiting() { return false; }
std::uint8_t LinuxSerialPort::SerialReadChar() { return 0; }
bool LinuxSerialPort::SerialCarrierLost() { return false; }
void LinuxSerialPort::SerialClose() {}
bool LinuxSerialPort::IsOpen() const { return false; }
bool LinuxSerialPort::CarrierEventPending() const { return false; }
void LinuxSerialPort::ClearCarrierEvent() {}

}  // namespace quivex::platform::host
