#include "terminal/caller_link.h"

#include "terminal/call_end.h"

namespace quivex {

void CallerLink::OpenCallerLink(const platform::LineRequest& request) {
    opened_ = true;
    line_.SerialOpen(request);
    watchArmed_ = true;
}

void CallerLink::PollCarrierEvent() {
    if (watchArmed_ && line_.CarrierEventPending()) {
        line_.ClearCarrierEvent();
        throw CarrierLost{};
    }
}

void CallerLink::CloseCallerLink() {
    if (opened_) {
        opened_ = false;  // first, so a failing close is never tried twice
        line_.SerialClose();
    }
}

}  // namespace quivex
