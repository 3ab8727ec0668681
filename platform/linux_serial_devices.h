#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quivex::platform::host {

// The device for a port: COM1 to COM4 by number or base address (QUIVEX_COM<n>, else
// /dev/ttyS<n-1>), any other address the tty whose I/O port it is; nothing for 0 or an unknown one.
std::optional<std::string> DeviceFor(std::int16_t port);

}  // namespace quivex::platform::host
