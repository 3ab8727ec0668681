#pragma once

namespace quivex::platform {

// Thrown out of a host service when the board hangs up on the door or shuts it down while no
// caller link is there to report it as a lost carrier.
struct TerminationRequested {};

}  // namespace quivex::platform
