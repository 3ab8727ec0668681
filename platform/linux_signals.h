#pragma once

namespace quivex::platform::host {

// SIGHUP and SIGTERM (the board hanging up or shutting the door down) only raise a flag that the
// services look at; SIGINT and SIGQUIT are ignored, and SIGPIPE never kills the program.
void InstallSignalHandling();
bool HangupSignalled();
// For tests that run the door in-process after a signal case.
void ResetHangupSignal();

}  // namespace quivex::platform::host
