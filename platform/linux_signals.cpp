#include "platform/linux_signals.h"

#include <csignal>

namespace quivex::platform::host {
namespace {

volatile std::sig_atomic_t hangup = 0;

extern "C" void OnHangup(int) {
    hangup = 1;
}

}  // namespace

void InstallSignalHandling() {
    struct sigaction action {};
    action.sa_handler = OnHangup;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a wait in progress returns and sees the flag
    sigaction(SIGHUP, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, nullptr);
    sigaction(SIGQUIT, &ignore, nullptr);
    sigaction(SIGPIPE, &ignore, nullptr);
}

bool HangupSignalled() {
    return hangup != 0;
}

void ResetHangupSignal() {
    hangup = 0;
}

}  // namespace quivex::platform::host
