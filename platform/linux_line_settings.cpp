#include "platform/linux_line_settings.h"

#include <fcntl.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace quivex::platform::host {
namespace {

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
    if (wanted.flow == FlowControl::kRtsCts) {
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

}  // namespace

bool IsDriverRate(std::int32_t baud) {
    return std::find(kDriverRates.begin(), kDriverRates.end(), baud) != kDriverRates.end();
}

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

}  // namespace quivex::platform::host
