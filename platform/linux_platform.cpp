#include "platform/linux_platform.h"

#include "platform/linux_signals.h"

namespace quivex::platform::host {

LinuxPlatform::LinuxPlatform() {
    InstallSignalHandling();
    console_.WatchCaller([this] { return serial_.Caller(); });
}

// The line is given back before the screen's last write, which must not ask it any more.
LinuxPlatform::~LinuxPlatform() {
    console_.WatchCaller({});
}

}  // namespace quivex::platform::host
