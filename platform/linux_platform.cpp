#include "platform/linux_platform.h"

#include "platform/linux_signals.h"

namespace quivex::platform::host {

LinuxPlatform::LinuxPlatform() {
    InstallSignalHandling();
}

}  // namespace quivex::platform::host
