/*
 * Moves bytes between the door and the caller over whatever connection a subclass supplies. What
 * arrives is read without blocking, goes through the telnet filter when there is one, and is
 * queued until TakeByte; what goes out takes the same filter before SendWire. A loss sets gone_,
 * which is never cleared. StartTelnet belongs before other traffic, since bytes handled earlier
 * pass unfiltered.
 */
#include "platform/linux_caller_connection.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/linux_signals.h"

namespace quivex::platform::host {
namespace {

// The caller's bytes are held back by the kernel (and by flow control) while this is full.
constexpr std::size_t kReceiveLimit = 64 * 1024;

}  // namespace

void Sleep(int ms) {
    poll(nullptr, 0, ms);
}

void WaitFor(int fd, short events, int ms) {
    pollfd wait{fd, events, 0};
    poll(&wait, 1, ms);
}

void CallerConnection::StartTelnet() {
    telnet_ = std::make_unique<TelnetFilter>();
    std::string offer;
    telnet_->Open(offer);
    SendWire(offer);
}

bool CallerConnection::Send(std::string_view bytes) {
    if (!telnet_) {
        return SendWire(bytes);
    }
    std::string wire;
    telnet_->Send(bytes, wire);
    return SendWire(wire);
}

// Queued bytes skip the wait, yet the read still runs so that an ended stream can be noticed. A
// loss outranks the queue: the result is false even with typed bytes left.
bool CallerConnection::WaitForByte() {
    if (received_.empty()) {
        WaitForInput();
    }
    ReadAvailable();
    return !CarrierLost() && !received_.empty();
}

std::uint8_t CallerConnection::TakeByte() {
    if (received_.empty()) {
        return 0;
    }
    const std::uint8_t byte = received_.front();
    received_.pop_front();
    return byte;
}

bool CallerConnection::CarrierLost() {
    gone_ = CarrierLostNow();
    return gone_;
}

bool CallerConnection::CarrierLostNow() const {
    return gone_ || HangupSignalled() || PeerGone();
}

void CallerConnection::Arrived(std::string_view bytes) {
    if (!telnet_) {
        received_.insert(received_.end(), bytes.begin(), bytes.end());
        return;
    }
    std::string text;
    std::string answers;
    telnet_->Receive(bytes, text, answers);
    received_.insert(received_.end(), text.begin(), text.end());
    // Already protocol bytes, so they bypass Send, which would run them through the filter again.
    if (!answers.empty()) {
        SendWire(answers);
    }
}

void CallerConnection::ReadAvailable() {
    std::array<char, 4096> chunk{};
    // Stopping at the limit avoids a read of 0 bytes, whose result would pass for the end of the
    // stream. With 65,000 bytes queued, room is 536.
    while (received_.size() < kReceiveLimit) {
        const std::size_t room = std::min(chunk.size(), kReceiveLimit - received_.size());
        const ssize_t n = ReadSome(chunk.data(), room);
        if (n > 0) {
            Arrived({chunk.data(), static_cast<std::size_t>(n)});
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            gone_ = true;  // end of the stream, a reset, or EIO from a hung-up terminal
        }
        return;
    }
}

}  // namespace quivex::platform::host
