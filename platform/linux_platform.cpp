#include "platform/linux_platform.h"

#include "platform/linux_signals.h"

namespace quivex::platform::host {

LinuxPlatform::LinuxPlatform() {
    InstallSignalHandling();
    console_.GiveUpWaitingWhen([this] { return serial_.CallerGone(); });
}

// The line is given back before the screen's last write, which must not ask it any more.
LinuxPlatform::~LinuxPlatform() {
    console_.GiveUpWaitingWhen({});
}

}  // namespace quivex::platform::host
