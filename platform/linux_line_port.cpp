#include "platform/linux_line_port.h"

#include "platform/linux_signals.h"
#include "platform/termination.h"

namespace quivex::platform::host {

LinuxLinePort::~LinuxLinePort() {
    SerialClose();
}

void LinuxLinePort::Attach(std::unique_ptr<CallerConnection> connection, std::string description) {
    connection_ = std::move(connection);
    description_ = connection_ ? std::move(description) : std::string();
}

void LinuxLinePort::SerialSend(std::string_view bytes) {
    if (connection_ && !connection_->Send(bytes)) {
        carrierEventPending_ = true;
    }
}

bool LinuxLinePort::SerialCharWaiting() {
    if (!connection_) {
        Sleep(kLineWaitMs);  // an idle caller-less session must not spin
        if (HangupSignalled()) {
            throw TerminationRequested{};  // no line to report it as a lost carrier
        }
        return false;
    }
    if (connection_->WaitForByte()) {
        return true;
    }
    if (connection_->CarrierLost()) {
        carrierEventPending_ = true;
    }
    return false;
}

std::uint8_t LinuxLinePort::SerialReadChar() {
    return connection_ ? connection_->TakeByte() : 0;
}

bool LinuxLinePort::SerialCarrierLost() {
    // The carrier as the last send or poll found it: a loss reported here has always raised its
    // event, so a caller who hangs up between the two is never shown a farewell.
    return connection_ && connection_->CarrierFoundLost();
}

CallerPresence LinuxLinePort::Caller() const {
    if (!connection_) {
        return CallerPresence::kNoLine;
    }
    return connection_->CarrierLostNow() ? CallerPresence::kGone : CallerPresence::kOnLine;
}

void LinuxLinePort::SerialClose() {
    connection_.reset();
}

bool LinuxLinePort::IsOpen() const {
    return connection_ != nullptr;
}

std::string LinuxLinePort::Describe() const {
    return connection_ ? description_ : "none";
}

bool LinuxLinePort::CarrierEventPending() const {
    return carrierEventPending_;
}

void LinuxLinePort::ClearCarrierEvent() {
    carrierEventPending_ = false;
}

}  // namespace quivex::platform::host
