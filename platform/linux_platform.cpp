#include "platform/linux_platform.h"

#include "platform/linux_line_open.h"

namespace quivex::platform::host {

LinuxPlatform::LinuxPlatform() {
    console_.WatchCaller([this] { return line_ ? line_->Presence() : CallerPresence::kNoLine; });
}

// The line is given back before the screen's last write, which must not ask it any more.
LinuxPlatform::~LinuxPlatform() {
    line_.reset();
    console_.WatchCaller({});
}

CallerLine& LinuxPlatform::OpenLine(const LineRequest& request) {
    line_.reset();
    line_ = OpenLinuxLine(request, [this] { console_.LeaveStandardIo(); });
    if (line_) {
        return *line_;
    }
    return noLine_;
}

}  // namespace quivex::platform::host
