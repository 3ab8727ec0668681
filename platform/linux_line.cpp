#include "platform/linux_line.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/linux_signals.h"

namespace quivex::platform::host {
namespace {

// The caller's bytes are held back by the kernel (and by flow control) while this is full.
constexpr std::size_t kReceiveLimit = 64 * 1024;
// At most this much is read in one wait, telnet commands and negotiation counted as text is, so
// that a flood of them still lets the door see its guards between the reads.
constexpr std::size_t kReadPerWait = 16 * 1024;

}  // namespace

void Sleep(int ms) {
    poll(nullptr, 0, ms);
}

void WaitFor(int fd, short events, int ms) {
    pollfd wait{fd, events, 0};
    poll(&wait, 1, ms);
}

void LinuxLine::StartTelnet() {
    telnet_ = std::make_unique<TelnetFilter>();
    std::string offer;
    telnet_->Open(offer);
    SendWire(offer);
}

void LinuxLine::Send(std::string_view bytes) {
    if (closed_ || CarrierFoundLost()) {
        return;
    }
    if (!telnet_) {
        SendWire(bytes);
        return;
    }
    std::string wire;
    telnet_->Send(bytes, wire);
    SendWire(wire);
}

std::optional<std::uint8_t> LinuxLine::WaitForByte(int waitMs) {
    if (closed_) {
        return std::nullopt;
    }
    // Bytes already taken in are handed out without asking the line again, so that a paste
    // costs no system call a byte; the line is read, and looked at, once they are used up.
    if (received_.empty()) {
        if (waitMs > 0) {
            WaitForInput(waitMs);
        }
        ReadAvailable();
        CarrierLost();
    } else if (HangupSignalled() && loss_ == LineLoss::kNone) {
        loss_ = LineLoss::kSignal;
    }
    if (CarrierFoundLost() || received_.empty()) {
        return std::nullopt;
    }
    const std::uint8_t byte = received_.front();
    received_.pop_front();
    return byte;
}

LineLoss LinuxLine::Gone() const {
    return loss_;
}

LineLoss LinuxLine::Look() {
    if (!closed_) {
        CarrierLost();
    }
    return loss_;
}

bool LinuxLine::CarrierLost() {
    if (loss_ == LineLoss::kNone && HangupSignalled()) {
        loss_ = LineLoss::kSignal;
    } else if (loss_ == LineLoss::kNone && PeerGone()) {
        loss_ = LineLoss::kHangUp;
    }
    return CarrierFoundLost();
}

void LinuxLine::NoteGone() {
    if (loss_ == LineLoss::kNone) {
        loss_ = LineLoss::kHangUp;
    }
}

bool LinuxLine::Stalled(std::chrono::steady_clock::time_point since) {
    if (std::chrono::steady_clock::now() - since < stallLimit_) {
        return false;
    }
    if (loss_ == LineLoss::kNone) {
        loss_ = LineLoss::kStalled;
    }
    return true;
}

void LinuxLine::Arrived(std::string_view bytes) {
    if (!telnet_) {
        received_.insert(received_.end(), bytes.begin(), bytes.end());
        return;
    }
    std::string text;
    std::string answers;
    telnet_->Receive(bytes, text, answers);
    received_.insert(received_.end(), text.begin(), text.end());
    if (!answers.empty()) {
        SendAnswers(answers);
    }
}

void LinuxLine::ReadAvailable() {
    std::array<char, 4096> chunk{};
    for (std::size_t read = 0; read < kReadPerWait && received_.size() < kReceiveLimit;) {
        const std::size_t room = std::min(chunk.size(), kReceiveLimit - received_.size());
        const ssize_t n = ReadSome(chunk.data(), room);
        if (n > 0) {
            read += static_cast<std::size_t>(n);
            Arrived({chunk.data(), static_cast<std::size_t>(n)});
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            NoteGone();  // end of the stream, a reset, or EIO from a hung-up terminal
        }
        return;
    }
}

std::optional<std::uint8_t> NoLine::WaitForByte(int waitMs) {
    Sleep(waitMs);  // an idle caller-less session must not spin
    Look();
    return std::nullopt;
}

LineLoss NoLine::Look() {
    signalled_ = signalled_ || HangupSignalled();
    return Gone();
}

}  // namespace quivex::platform::host
