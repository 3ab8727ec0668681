#pragma once

namespace quivex::platform::host {

// SIGHUP and SIGTERM (the board hanging up or shutting the door down) only raise a flag that the
// services look at, and are unblocked; SIGINT, SIGQUIT and the job-control stops (SIGTSTP, SIGTTIN,
// SIGTTOU) are ignored, and SIGPIPE never kills the program. The door's first act.
void InstallSignalHandling();
bool HangupSignalled();
// For tests that run the door in-process after a signal case.
void ResetHangupSignal();

}  // namespace quivex::platform::host
