#pragma once

namespace quivex {

// Opens the caller's serial line and arms the carrier watch.
void OpenCallerLink();
// Takes up a carrier loss the serial component has noticed: the program ends without a farewell.
void PollCarrierEvent();
void CarrierLostHandler();
// Gives the line back, when it was opened.
void CloseCallerLink();

void ResetCallerLink();

}  // namespace quivex
