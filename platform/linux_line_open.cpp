#include "platform/linux_line_open.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <functional>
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
// waited for. A board that reads the door's standard output gets a second for the farewell, as
// some stop reading once the door has ended.
constexpr int kDeviceDrainLimitMs = 2000;
constexpr int kStandardIoDrainLimitMs = 1000;
constexpr int kDrainStepMs = 20;

// The bytes sent on fd that have not reached the other end yet: a terminal's or a socket's
// output queue, or what a pipe holds unread.
std::optional<int> Unread(int fd) {
    int queued = 0;
    if (ioctl(fd, TIOCOUTQ, &queued) == 0 || ioctl(fd, FIONREAD, &queued) == 0) {
        return queued;
    }
    return std::nullopt;
}

// A line on terminal or stream descriptors: a serial device, a pseudo-terminal, or the program's
// standard input and output. Each descriptor is given back exactly as found when it is closed.
class DescriptorLine : public LinuxLine {
public:
    ~DescriptorLine() override { DescriptorLine::Close(); }
    DescriptorLine(const DescriptorLine&) = delete;
    DescriptorLine& operator=(const DescriptorLine&) = delete;

    void Close() override {
        if (Closed()) {
            return;
        }
        const int when = WaitForOutputToLeave() ? TCSADRAIN : TCSANOW;
        std::for_each(endpoints_.rbegin(), endpoints_.rend(),
                      [when](const Endpoint& endpoint) { GiveBack(endpoint, when); });
        MarkClosed();
        Release();
    }

protected:
    DescriptorLine(std::vector<Endpoint> endpoints, std::string description, int drainLimitMs)
        : LinuxLine(std::move(description)),
          endpoints_(std::move(endpoints)),
          drainLimitMs_(drainLimitMs) {}

    int readFd() const { return endpoints_.front().fd; }

private:
    // What the kind does once its descriptors are given back.
    virtual void Release() {}

    bool SendWire(std::string_view bytes) override {
        auto progress = std::chrono::steady_clock::now();
        while (!bytes.empty()) {
            if (CarrierLost()) {
                return false;
            }
            const ssize_t n = write(writeFd(), bytes.data(), bytes.size());
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
                progress = std::chrono::steady_clock::now();
            } else if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
                if (Stalled(progress)) {
                    return false;
                }
                WaitFor(writeFd(), POLLOUT, kLineWaitMs);  // flow control or a full transmitter
            } else if (errno != EINTR) {
                NoteGone();  // EPIPE or EIO: the other side has gone
            }
        }
        return true;
    }

    int writeFd() const { return endpoints_.back().fd; }

    void WaitForInput(int ms) override { WaitFor(readFd(), POLLIN, ms); }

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

    // True when everything sent has reached the other end; a caller who has gone, or who holds
    // the line for too long, is not waited for.
    bool WaitForOutputToLeave() {
        for (int waited = 0; !CarrierLost(); waited += kDrainStepMs) {
            const std::optional<int> unread = Unread(writeFd());
            if (!unread || *unread == 0) {
                return true;
            }
            if (waited >= drainLimitMs_) {
                return false;
            }
            Sleep(kDrainStepMs);
        }
        return false;
    }

    std::vector<Endpoint> endpoints_;
    int drainLimitMs_;
};

// A serial device or pseudo-terminal the line opened itself, and closes.
class SerialDeviceLine final : public DescriptorLine {
public:
    static std::unique_ptr<LinuxLine> Open(const std::string& path, const LineSettings& wanted,
                                           std::string description) {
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
        return std::unique_ptr<LinuxLine>(new SerialDeviceLine(*device, std::move(description)));
    }
    ~SerialDeviceLine() override { SerialDeviceLine::Close(); }
    SerialDeviceLine(const SerialDeviceLine&) = delete;
    SerialDeviceLine& operator=(const SerialDeviceLine&) = delete;

private:
    SerialDeviceLine(const Endpoint& device, std::string description)
        : DescriptorLine({device}, std::move(description), kDeviceDrainLimitMs) {}

    void Release() override { close(readFd()); }
};

// The program's own standard input and output (a board's pseudo-terminal, pipes, a socket),
// which stay open when the line is closed.
class StandardIoLine final : public DescriptorLine {
public:
    static std::unique_ptr<LinuxLine> Open(const LineSettings& wanted, std::string description) {
        std::optional<std::vector<Endpoint>> both = TakeOverStandardIo(wanted);
        if (!both) {
            return nullptr;
        }
        return std::unique_ptr<LinuxLine>(
            new StandardIoLine(std::move(*both), std::move(description)));
    }

private:
    StandardIoLine(std::vector<Endpoint> both, std::string description)
        : DescriptorLine(std::move(both), std::move(description), kStandardIoDrainLimitMs) {}
};

std::unique_ptr<LinuxLine> WithTelnet(std::unique_ptr<LinuxLine> line, Telnet telnet) {
    if (line && telnet == Telnet::kOn) {
        line->StartTelnet();
    }
    return line;
}

std::string Described(const std::string& device, const LineRequest& request, Telnet telnet) {
    return device + " at " + std::to_string(request.baud) +
           (telnet == Telnet::kOn ? " with telnet" : "");
}

// What the board handed over when no device is named for the port: the socket the request
// names, whatever standard input is (a board may leave a terminal there that is not the
// caller's), else standard input and output.
bool TakesHandedOverSocket(const LineRequest& request) {
    return request.handedOver && IsStreamSocket(*request.handedOver);
}

std::unique_ptr<LinuxLine> OpenStandardIo(const LineRequest& request,
                                          const std::function<void()>& onStandardIo) {
    if (onStandardIo) {
        onStandardIo();
    }
    const Telnet telnet = request.telnet.value_or(Telnet::kOff);
    return WithTelnet(StandardIoLine::Open({request.baud, request.flow},
                                           Described("standard input and output", request, telnet)),
                      telnet);
}

}  // namespace

// The request's irq selects nothing here, since the kernel knows each device's interrupt.
std::unique_ptr<LinuxLine> OpenLinuxLine(const LineRequest& request,
                                         const std::function<void()>& onStandardIo) {
    if (request.driverMode && !IsDriverRate(request.baud)) {
        return nullptr;
    }
    const std::optional<std::string> device = DeviceFor(request.port);
    if (!device) {
        return nullptr;
    }
    if (device->empty() && TakesHandedOverSocket(request)) {
        return OpenSocketLine(*request.handedOver, request.telnet.value_or(Telnet::kOn));
    }
    if (device->empty() || IsStandardIo(*device)) {
        return OpenStandardIo(request, onStandardIo);
    }
    const Telnet telnet = request.telnet.value_or(Telnet::kOff);
    return WithTelnet(SerialDeviceLine::Open(*device, {request.baud, request.flow},
                                             Described(*device, request, telnet)),
                      telnet);
}

}  // namespace quivex::platform::host
