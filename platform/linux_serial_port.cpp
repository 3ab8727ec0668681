#include "platform/linux_serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux_line_settings.h"
#include "platform/linux_serial_devices.h"
#include "platform/linux_socket_line.h"
#include "platform/linux_standard_io_line.h"

namespace quivex::platform::host {
namespace {

// A farewell at 300 bit/s takes about two seconds; a caller who holds the line longer is not
// waited for.
constexpr int kDrainLimitMs = 2000;
constexpr int kDrainStepMs = 20;

// An open link: a device the link opened itself, or standard input and output, which stay open.
class Line : public CallerConnection {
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
        std::optional<std::vector<Endpoint>> both = TakeOverStandardIo(wanted);
        if (!both) {
            return nullptr;
        }
        return std::unique_ptr<Line>(new Line(std::move(*both), false));
    }

    ~Line() override {
        const int when = WaitForOutputToLeave() ? TCSADRAIN : TCSANOW;
        std::for_each(endpoints_.rbegin(), endpoints_.rend(),
                      [when](const Endpoint& endpoint) { GiveBack(endpoint, when); });
        if (ownsFd_) {
            close(readFd());
        }
    }

    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

private:
    bool SendWire(std::string_view bytes) override {
        while (!bytes.empty()) {
            if (CarrierLost()) {
                return false;
            }
            const ssize_t n = write(writeFd(), bytes.data(), bytes.size());
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
            } else if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
                WaitFor(writeFd(), POLLOUT, kLineWaitMs);  // flow control or a full transmitter
            } else if (errno != EINTR) {
                NoteGone();  // EPIPE or EIO: the other side has gone
            }
        }
        return true;
    }

    Line(std::vector<Endpoint> endpoints, bool ownsFd)
        : endpoints_(std::move(endpoints)), ownsFd_(ownsFd) {}

    int readFd() const { return endpoints_.front().fd; }
    int writeFd() const { return endpoints_.back().fd; }

    void WaitForInput() override { WaitFor(readFd(), POLLIN, kLineWaitMs); }

    ssize_t ReadSome(char* into, std::size_t room) override { return read(readFd(), into, room); }

    // The line hanging up, or DCD off where the device has modem lines.
    bool PeerGone() const override { return HungUp() || DcdOff(); }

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
};

std::unique_ptr<CallerConnection> WithTelnet(std::unique_ptr<CallerConnection> connection,
                                             Telnet telnet) {
    if (connection && telnet == Telnet::kOn) {
        connection->StartTelnet();
    }
    return connection;
}

std::string Described(const std::string& device, const LineRequest& request, Telnet telnet) {
    return device + " at " + std::to_string(request.baud) +
           (telnet == Telnet::kOn ? " with telnet" : "");
}

}  // namespace

LinuxSerialPort::LinuxSerialPort(std::function<void()> onStandardIo)
    : onStandardIo_(std::move(onStandardIo)) {}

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
    if (device->empty()) {
        OpenHandedOver(request);
    } else if (IsStandardIo(*device)) {
        OpenStandardIo(request);
    } else {
        const Telnet telnet = request.telnet.value_or(Telnet::kOff);
        Attach(WithTelnet(Line::OpenDevice(*device, {request.baud, request.flow}), telnet),
               Described(*device, request, telnet));
    }
}

void LinuxSerialPort::OpenHandedOver(const LineRequest& request) {
    if (isatty(STDIN_FILENO) == 1 || !request.handedOver || !IsStreamSocket(*request.handedOver)) {
        OpenStandardIo(request);
        return;
    }
    const Telnet telnet = request.telnet.value_or(Telnet::kOn);
    Attach(OpenSocketConnection(*request.handedOver, telnet),
           SocketDescription(*request.handedOver, telnet));
}

void LinuxSerialPort::OpenStandardIo(const LineRequest& request) {
    if (onStandardIo_) {
        onStandardIo_();
    }
    const Telnet telnet = request.telnet.value_or(Telnet::kOff);
    Attach(WithTelnet(Line::OpenStandardIo({request.baud, request.flow}), telnet),
           Described("standard input and output", request, telnet));
}

}  // namespace quivex::platform::host
