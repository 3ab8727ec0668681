#pragma once

#include "platform/linux_clock.h"
#include "platform/linux_console.h"
#include "platform/linux_environment.h"
#include "platform/linux_files.h"
#include "platform/linux_serial_port.h"
#include "platform/platform.h"

namespace quivex::platform::host {

// The real machine. Members are given back in reverse order: the caller's line first, then the
// local terminal.
class LinuxPlatform {
public:
    LinuxPlatform();
    ~LinuxPlatform();
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;
    Platform& Get() { return platform_; }

private:
    LinuxClock clock_;
    LinuxConsole console_;
    LinuxSpeaker speaker_{console_};
    LinuxFiles files_;
    LinuxEnvironment environment_;
    LinuxSerialPort serial_{[this] { console_.LeaveStandardIo(); }};
    Platform platform_{clock_, console_, speaker_, files_, serial_, environment_};
};

}  // namespace quivex::platform::host
