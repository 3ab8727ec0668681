/*
 * Replaces the caller's line, and hands out noLine_ when none opens.
 */
#include "platform/linux_platform.h"

#include "platform/linux_line_open.h"

namespace quivex::platform::host {

CallerLine& LinuxPlatform::OpenLine(const LineRequest& request) {
    // Assignment alone would open the new line before destroying the old.
    line_.reset();
    line_ = OpenLinuxLine(request, [this] { console_.LeaveStandardIo(); });
    if (line_) {
        return *line_;
    }
    return noLine_;
}

}  // namespace quivex::platform::host
