#include "terminal/caller_link.h"

#include "session/host.h"
#include "session/session_end.h"
#include "session/session_state.h"
#include "terminal/term_output.h"

namespace quivex {
namespace {

constexpr std::int16_t kDataBits = 8;
constexpr std::int16_t kNoParity = 0;
constexpr std::int16_t kCarrierWatchMode = 2;

bool linkOpened = false;
bool watchArmed = false;

}  // namespace

void OpenCallerLink() {
    if (sessionInfo.portAddress != 0) {
        sessionInfo.commPort = sessionInfo.portAddress;
        if (sessionInfo.portIrq == 0) {
            ShowLocalLine("Incorrect port Address and IRQ information!");
            EndSession();
        }
    }
    std::int16_t irq = sessionInfo.portIrq;
    linkOpened = true;
    Host().serial.SerialOpen(sessionInfo.commPort, irq, kDataBits, kNoParity, sessionInfo.baudRate,
                             sessionInfo.flowControl, sessionInfo.useFossil);
    watchArmed = true;
    Host().serial.SerialSetCarrierMode(kCarrierWatchMode);
}

void PollCarrierEvent() {
    platform::SerialPort& serial = Host().serial;
    if (watchArmed && serial.CarrierEventPending()) {
        serial.ClearCarrierEvent();
        CarrierLostHandler();
    }
}

void CarrierLostHandler() {
    if (sessionInfo.localMode) {
        return;
    }
    CloseAndExit();
}

void CloseCallerLink() {
    if (linkOpened) {
        linkOpened = false;  // first, so a failing close is never tried twice
        Host().serial.SerialClose();
    }
}

void ResetCallerLink() {
    linkOpened = false;
    watchArmed = false;
}

}  // namespace quivex
