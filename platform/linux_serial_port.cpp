#include "platform/linux_serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux_line_settings.h"
#include "platform/linux_serial_devices.h"
#include "platform/linux_signals.h"
#include "platform/linux_standard_io_line.h"
#include "platform/termination.h"

namespace quivex::platform::host {
namespace {

constexpr int kWaitMs = 100;
// The caller's bytes are held back by the kernel (and by RTS under flow 2) while this is full.
constexpr std::size_t kReceiveLimit = 64 * 1024;
// A farewell at 300 bit/s takes about two seconds; a caller who holds the line longer is not
// waited for.
constexpr int kDrainLimitMs = 2000;
constexpr int kDrainStepMs = 20;

void Sleep(int ms) {
    poll(nullptr, 0, ms);
}

void WaitFor(int fd, short events, int ms) {
    pollfd wait{fd, events, 0};
    poll(&wait, 1, ms);
}

// An open link: a device the link opened itself, or standard input and output, which stay open.
class Line {
public:
    static std::unique_ptr<Line> OpenDevice(const std::string& path, const LineSettings& wanted) {
        // O_NONBLOCK also keeps the open from waiting for a carrier.
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            return nullptr;
        }
        std::optional<Endpoint> device = TakeOver(fd, wanted);
        if (!device) {
            close(fd);
            return nullptr;
        }
        return std::unique_ptr<Line>(new Line({*device}, true));
    }

    static std::unique_ptr<Line> OpenStandardIo(const LineSettings& wanted) {
        std::optional<std::vector<Endpoint>> standardIo = TakeOverStandardIo(wanted);
        if (!standardIo) {
            return nullptr;
        }
        return std::unique_ptr<Line>(new Line(std::move(*standardIo), false));
    }

    ~Line() {
        const int when = WaitForOutputToLeave() ? TCSADRAIN : TCSANOW;
        std::for_each(endpoints_.rbegin(), endpoints_.rend(),
                      [when](const Endpoint& endpoint) { GiveBack(endpoint, when); });
        if (ownsFd_) {
            close(readFd());
        }
    }

    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    // False when the carrier went before every byte was out; the rest is dropped.
    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            if (CarrierLost()) {
                return false;
            }
            const ssize_t n = write(writeFd(), bytes.data(), bytes.size());
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
            } else if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
                WaitFor(writeFd(), POLLOUT, kWaitMs);  // flow control or a full transmitter
            } else if (errno != EINTR) {
                carrierGone_ = true;  // EPIPE or EIO: the other side has gone
            }
        }
        return true;
    }

    // True when a byte waits; waits up to kWaitMs for one when none does.
    bool WaitForByte() {
        if (received_.empty()) {
            WaitFor(readFd(), POLLIN, kWaitMs);
        }
        ReadAvailable();
        return !CarrierLost() && !received_.empty();
    }

    std::uint8_t TakeByte() {
        if (received_.empty()) {
            return 0;
        }
        const std::uint8_t byte = received_.front();
        received_.pop_front();
        return byte;
    }

    // The carrier test, noting a loss: once lost, it stays lost.
    bool CarrierLost() {
        carrierGone_ = CarrierLostNow();
        return carrierGone_;
    }

    bool CarrierFoundLost() const { return carrierGone_; }

    // DCD where the device has modem lines; otherwise the line hanging up. A hangup or
    // termination signal counts too. Nothing is noted: that is left to the line's own polls and
    // sends, which raise its event.
    bool CarrierLostNow() const {
        return carrierGone_ || HangupSignalled() || HungUp() || DcdOff();
    }

private:
    Line(std::vector<Endpoint> endpoints, bool ownsFd)
        : endpoints_(std::move(endpoints)), ownsFd_(ownsFd) {}

    int readFd() const { return endpoints_.front().fd; }
    int writeFd() const { return endpoints_.back().fd; }

    void ReadAvailable() {
        std::array<std::uint8_t, 4096> chunk{};
        while (received_.size() < kReceiveLimit) {
            const std::size_t room = std::min(chunk.size(), kReceiveLimit - received_.size());
            const ssize_t n = read(readFd(), chunk.data(), room);
            if (n > 0) {
                received_.insert(received_.end(), chunk.begin(), chunk.begin() + n);
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                carrierGone_ = true;  // end of file, or EIO from a hung-up terminal
            }
            return;
        }
    }

    bool HungUp() const {
        std::array<pollfd, 2> line{{{readFd(), 0, 0}, {writeFd(), 0, 0}}};
        if (poll(line.data(), line.size(), 0) <= 0) {
            return false;
        }
        return std::any_of(line.begin(), line.end(), [](const pollfd& end) {
            return (end.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        });
    }

    bool DcdOff() const {
        if (!endpoints_.front().modemLines) {
            return false;
        }
        int lines = 0;
        return ioctl(readFd(), TIOCMGET, &lines) != 0 || (lines & TIOCM_CAR) == 0;
    }

    // True when everything sent has left the kernel's queue; a caller who has gone, or who holds
    // the line with flow control for too long, is not waited for.
    bool WaitForOutputToLeave() {
        for (int waited = 0; !CarrierLost(); waited += kDrainStepMs) {
            int queued = 0;
            if (ioctl(writeFd(), TIOCOUTQ, &queued) != 0 || queued == 0) {
                return true;
            }
            if (waited >= kDrainLimitMs) {
                return false;
            }
            Sleep(kDrainStepMs);
        }
        return false;
    }

    std::vector<Endpoint> endpoints_;
    bool ownsFd_;
    bool carrierGone_ = false;
    std::deque<std::uint8_t> received_;
};

}  // namespace

struct LinuxSerialPort::State {
    std::unique_ptr<Line> line;
    std::string name;
    std::int32_t baud = 0;
    bool carrierEventPending = false;

    void NoteCarrierLoss() { carrierEventPending = true; }
};

LinuxSerialPort::LinuxSerialPort(std::function<void()> onStandardIo)
    : onStandardIo_(std::move(onStandardIo)), state_(std::make_unique<State>()) {}

LinuxSerialPort::~LinuxSerialPort() {
    SerialClose();
}

// The request's irq selects nothing here, since the kernel knows each device's interrupt.
void LinuxSerialPort::SerialOpen(const LineRequest& request) {
    SerialClose();
    if (request.driverMode && !IsDriverRate(request.baud)) {
        return;
    }
    const std::optional<std::string> device = DeviceFor(request.port);
    if (!device) {
        return;
    }
    const LineSettings wanted{request.baud, request.flow};
    state_->baud = request.baud;
    if (!IsStandardIo(*device)) {
        state_->line = Line::OpenDevice(*device, wanted);
        state_->name = *device;
        return;
    }
    if (onStandardIo_) {
        onStandardIo_();
    }
    state_->line = Line::OpenStandardIo(wanted);
    state_->name = "standard input and output";
}

void LinuxSerialPort::SerialSend(std::string_view bytes) {
    if (state_->line && !state_->line->Send(bytes)) {
        state_->NoteCarrierLoss();
    }
}

bool LinuxSerialPort::SerialCharWaiting() {
    if (!state_->line) {
        Sleep(kWaitMs);  // an idle caller-less session must not spin
        if (HangupSignalled()) {
            throw TerminationRequested{};  // no line to report it as a lost carrier
        }
        return false;
    }
    if (state_->line->WaitForByte()) {
        return true;
    }
    if (state_->line->CarrierLost()) {
        state_->NoteCarrierLoss();
    }
    return false;
}

std::uint8_t LinuxSerialPort::SerialReadChar() {
    return state_->line ? state_->line->TakeByte() : 0;
}

bool LinuxSerialPort::SerialCarrierLost() {
    // The carrier as the last send or poll found it: a loss reported here has always raised its
    // event, so a caller who hangs up between the two is never shown a farewell.
    return state_->line && state_->line->CarrierFoundLost();
}

CallerPresence LinuxSerialPort::Caller() const {
    if (!state_->line) {
        return CallerPresence::kNoLine;
    }
    return state_->line->CarrierLostNow() ? CallerPresence::kGone : CallerPresence::kOnLine;
}

void LinuxSerialPort::SerialClose() {
    state_->line.reset();
}

std::string LinuxSerialPort::Describe() const {
    return state_->line ? state_->name + " at " + std::to_string(state_->baud) : "none";
}

bool LinuxSerialPort::IsOpen() const {
    return state_->line != nullptr;
}

bool LinuxSerialPort::CarrierEventPending() const {
    return state_->carrierEventPending;
}

void LinuxSerialPort::ClearCarrierEvent() {
    state_->carrierEventPending = false;
}

}  // namespace quivex::platform::host
