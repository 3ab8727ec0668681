#pragma once

namespace quivex::platform::host {

// Whether a caller is on the line, for waits outside the line that must not outlive the call.
enum class CallerPresence { kNoLine, kOnLine, kGone };

}  // namespace quivex::platform::host
