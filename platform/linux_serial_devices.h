#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quivex::platform::host {

// The device for a port: COMn by number (below 256) or COM1 to COM4 by base address is
// QUIVEX_COM<n>, or empty when that is not set (the line the board handed over); any other
// address is the tty whose I/O port it is; nothing for 0 or an unknown address.
std::optional<std::string> DeviceFor(std::int16_t port);

}  // namespace quivex::platform::host
