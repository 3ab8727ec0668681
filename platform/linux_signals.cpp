#include "platform/linux_signals.h"

#include <csignal>
#include <initializer_list>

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
    // A board that starts the door from a thread that keeps them blocked passes them on blocked:
    // taken now, with the handlers in place, so that even one sent before the door ran is seen.
    sigset_t taken;
    sigemptyset(&taken);
    sigaddset(&taken, SIGHUP);
    sigaddset(&taken, SIGTERM);
    sigprocmask(SIG_UNBLOCK, &taken, nullptr);

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // Job control must not stop a door that does not lead its session: stopped, it would outlive
    // its caller and hold the node.
    for (const int signal : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU}) {
        sigaction(signal, &ignore, nullptr);
    }
}

bool HangupSignalled() {
    return hangup != 0;
}

void ResetHangupSignal() {
    hangup = 0;
}

}  // namespace quivex::platform::host
