#include "terminal/caller_link.h"

#include "terminal/call_end.h"

namespace quivex {
namespace {

constexpr std::int16_t kDataBits = 8;
constexpr std::int16_t kNoParity = 0;
constexpr std::int16_t kCarrierWatchMode = 2;

}  // namespace

void CallerLink::OpenCallerLink(const LineRequest& request) {
    std::int16_t irq = request.irq;
    opened_ = true;
    line_.SerialOpen(request.port, irq, kDataBits, kNoParity, request.baud, request.flow,
                     request.driverMode);
    watchArmed_ = true;
    line_.SerialSetCarrierMode(kCarrierWatchMode);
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
