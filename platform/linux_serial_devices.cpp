#include "platform/linux_serial_devices.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quivex::platform::host {
namespace {

// Base addresses of COM1 to COM4.
constexpr std::array<std::uint16_t, 4> kComBases{0x3F8, 0x2F8, 0x3E8, 0x2E8};
// No UART sits below this address: a smaller port is a port number (boards on Linux write the
// caller's descriptor there, as in "COM7:").
constexpr std::int16_t kLowestAddress = 0x100;

std::optional<int> ComNumber(std::int16_t port) {
    if (port >= 1 && port < kLowestAddress) {
        return port;
    }
    const auto base =
        std::find(kComBases.begin(), kComBases.end(), static_cast<std::uint16_t>(port));
    if (base == kComBases.end()) {
        return std::nullopt;
    }
    return static_cast<int>(base - kComBases.begin()) + 1;
}

std::string ComDevice(int number) {
    const std::string variable = "QUIVEX_COM" + std::to_string(number);
    const char* device = std::getenv(variable.c_str());
    if (device != nullptr && *device != '\0') {
        return device;
    }
    return {};
}

// The serial device whose I/O port the kernel reports as the address ("0x2E8" and the like).
std::optional<std::string> DeviceAtAddress(std::uint16_t address) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (auto entry = fs::directory_iterator("/sys/class/tty", error);
         !error && entry != fs::directory_iterator(); entry.increment(error)) {
        std::ifstream portFile(entry->path() / "port");
        std::string text;
        if (portFile >> text && std::strtoul(text.c_str(), nullptr, 0) == address) {
            return "/dev/" + entry->path().filename().string();
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> DeviceFor(std::int16_t port) {
    if (port == 0) {
        return std::nullopt;
    }
    if (const std::optional<int> com = ComNumber(port)) {
        return ComDevice(*com);
    }
    return DeviceAtAddress(static_cast<std::uint16_t>(port));
}

}  // namespace quivex::platform::host
