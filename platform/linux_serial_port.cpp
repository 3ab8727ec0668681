#include "platform/linux_serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace quivex::platform::host {
namespace {

// A farewell at 300 bit/s takes about two seconds; a caller who holds the line longer is not
// waited for.
constexpr int kDrainLimitMs = 2000;
constexpr int kDrainStepMs = 20;
constexpr std::int16_t kHardwareFlow = 2;
constexpr const char* kStandardIo = "-";

struct StandardRate {
    std::int32_t bitsPerSecond;
    speed_t code;
};

// Every rate termios can name. A requested rate that is not here becomes the nearest one (the
// faster of two equally near), and a rate the device refuses the next nearest it takes.
constexpr std::array<StandardRate, 30> kStandardRates{{
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
}};

// The rates a FOSSIL driver has codes for; it refuses any other.
constexpr std::array<std::int32_t, 7> kDriverRates{300, 1200, 2400, 4800, 9600, 19200, 38400};

// Base addresses of COM1 to COM4.
constexpr std::array<std::uint16_t, 4> kComBases{0x3F8, 0x2F8, 0x3E8, 0x2E8};

struct LineSettings {
    std::int32_t baud;
    std::int16_t flow;
};

bool IsDriverRate(std::int32_t baud) {
    return std::find(kDriverRates.begin(), kDriverRates.end(), baud) != kDriverRates.end();
}

std::optional<int> ComNumber(std::int16_t port) {
    if (port >= 1 && port <= 4) {
        return port;
    }
    const auto base =
        std::find(kComBases.begin(), kComBases.end(), static_cast<std::uint16_t>(port));
    if (base == kComBases.end()) {
        return std::nullopt;
    }
    return static_cast<int>(base - kComBases.begin()) + 1;
}

std::string ComDevice(int number) {
    const std::string variable = "QUIVEX_COM" + std::to_string(number);
    const char* device = std::getenv(variable.c_str());
    if (device != nullptr && *device != '\0') {
        return device;
    }
    return "/dev/ttyS" + std::to_string(number - 1);
}

// The serial device whose I/O port the kernel reports as the address ("0x2E8" and the like).
std::optional<std::string> DeviceAtAddress(std::uint16_t address) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (auto entry = fs::directory_iterator("/sys/class/tty", error);
         !error && entry != fs::directory_iterator(); entry.increment(error)) {
        std::ifstream portFile(entry->path() / "port");
        std::string text;
        if (portFile >> text && std::strtoul(text.c_str(), nullptr, 0) == address) {
            return "/dev/" + entry->path().filename().string();
        }
    }
    return std::nullopt;
}

std::optional<std::string> DeviceFor(std::int16_t port) {
    if (port == 0) {
        return std::nullopt;
    }
    if (const std::optional<int> com = ComNumber(port)) {
        return ComDevice(*com);
    }
    return DeviceAtAddress(static_cast<std::uint16_t>(port));
}

// Raw both ways so that every byte value passes unchanged; 8 data bits, no parity, one stop bit,
// which is all the door asks for. CLOCAL stays on: the link watches DCD itself, so the kernel
// never hangs the line up under the board, and the settings can still be given back after the
// caller has gone. VMIN 1 makes an empty non-blocking read fail with EAGAIN, so a read of 0 bytes
// can only mean a hung-up line.
termios RawSettings(termios settings, const LineSettings& wanted) {
    cfmakeraw(&settings);
    settings.c_iflag &= ~static_cast<tcflag_t>(IXOFF | IXANY | INPCK);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CREAD | CLOCAL;
    if (wanted.flow == kHardwareFlow) {
        settings.c_cflag |= CRTSCTS;
    }
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    return settings;
}

std::vector<StandardRate> RatesNearestFirst(std::int32_t baud) {
    std::vector<StandardRate> rates(kStandardRates.begin(), kStandardRates.end());
    const auto distance = [baud](const StandardRate& rate) {
        return std::abs(static_cast<std::int64_t>(rate.bitsPerSecond) - baud);
    };
    std::stable_sort(rates.begin(), rates.end(), [&](const StandardRate& a, const StandardRate& b) {
        return distance(a) < distance(b) ||
               (distance(a) == distance(b) && a.bitsPerSecond > b.bitsPerSecond);
    });
    return rates;
}

// A driver that cannot make a rate takes the call but reports another one back.
bool TookRate(int fd, speed_t code) {
    termios now{};
    return tcgetattr(fd, &now) == 0 && cfgetospeed(&now) == code && cfgetispeed(&now) == code;
}

void ApplyRawSettings(int fd, const termios& found, const LineSettings& wanted) {
    termios raw = RawSettings(found, wanted);
    for (const StandardRate& rate : RatesNearestFirst(wanted.baud)) {
        cfsetospeed(&raw, rate.code);
        cfsetispeed(&raw, rate.code);
        if (tcsetattr(fd, TCSANOW, &raw) == 0 && TookRate(fd, rate.code)) {
            return;
        }
    }
}

void RaiseDtrAndRts(int fd) {
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &lines);
}

// One descriptor of the link and what it looked like before the link took it.
struct Endpoint {
    int fd = -1;
    int fileFlags = 0;
    std::optional<termios> settings;  // a terminal's
    std::optional<int> modemLines;    // a serial device's
};

// Non-blocking, so that no wait is longer than the link chooses; pipes and sockets are used as
// they are.
std::optional<Endpoint> TakeOver(int fd, const LineSettings& wanted) {
    Endpoint endpoint{fd, fcntl(fd, F_GETFL), std::nullopt, std::nullopt};
    if (endpoint.fileFlags < 0) {
        return std::nullopt;
    }
    fcntl(fd, F_SETFL, endpoint.fileFlags | O_NONBLOCK);
    termios found{};
    if (tcgetattr(fd, &found) == 0) {
        endpoint.settings = found;
        ApplyRawSettings(fd, found, wanted);
    }
    int lines = 0;
    if (ioctl(fd, TIOCMGET, &lines) == 0) {
        endpoint.modemLines = lines;
        RaiseDtrAndRts(fd);  // may fail on a device without the lines; nothing depends on it
    }
    return endpoint;
}

void GiveBack(const Endpoint& endpoint, int when) {
    if (endpoint.settings) {
        tcsetattr(endpoint.fd, when, &*endpoint.settings);
    }
    if (endpoint.modemLines) {
        int raisedByUs = (TIOCM_DTR | TIOCM_RTS) & ~*endpoint.modemLines;
        if (raisedByUs != 0) {
            ioctl(endpoint.fd, TIOCMBIC, &raisedByUs);
        }
    }
    fcntl(endpoint.fd, F_SETFL, endpoint.fileFlags);
}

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
        std::optional<Endpoint> input = TakeOver(STDIN_FILENO, wanted);
        if (!input) {
            return nullptr;
        }
        // Taken in order and given back in reverse, so that two descriptors of one terminal
        // end up exactly as found.
        std::optional<Endpoint> output = TakeOver(STDOUT_FILENO, wanted);
        if (!output) {
            GiveBack(*input, TCSANOW);
            return nullptr;
        }
        return std::unique_ptr<Line>(new Line({*input, *output}, false));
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

    bool Send(std::string_view bytes) override {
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

private:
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

}  // namespace

LinuxSerialPort::LinuxSerialPort(std::function<void()> onStandardIo)
    : onStandardIo_(std::move(onStandardIo)) {}

// irq selects nothing here, since the kernel knows each device's interrupt.
void LinuxSerialPort::SerialOpen(std::int16_t port, std::int16_t& irq, std::int16_t /*dataBits*/,
                                 std::int16_t /*parity*/, std::int32_t baud, std::int16_t flow,
                                 bool driverMode) {
    SerialClose();
    SerialSetCarrierMode(kWatchedCarrierMode);
    if (driverMode && !IsDriverRate(baud)) {
        irq = 0;
        return;
    }
    const std::optional<std::string> device = DeviceFor(port);
    if (!device) {
        return;
    }
    const LineSettings wanted{baud, flow};
    if (*device != kStandardIo) {
        Attach(Line::OpenDevice(*device, wanted));
        return;
    }
    if (onStandardIo_) {
        onStandardIo_();
    }
    Attach(Line::OpenStandardIo(wanted));
}

}  // namespace quivex::platform::host
