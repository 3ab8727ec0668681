#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quivex::platform {

enum class FlowControl { kNone, kRtsCts };
// Whether the caller's connection speaks telnet, or carries every byte as it is.
enum class Telnet { kOff, kOn };

// What the caller's line is opened with. Data bits, parity and stop bits are always 8N1.
struct LineRequest {
    std::int16_t port = 0;  // 1..4 for COM1..COM4, otherwise a UART base address; 0 opens nothing
    std::int16_t irq = 0;   // goes with a base address; the kernel knows each device's own
    std::int32_t baud = 0;
    FlowControl flow = FlowControl::kNone;
    bool driverMode = false;  // a FOSSIL driver's rule: only its seven rates are accepted
    // A descriptor the board names as the caller's connection (DOOR32.SYS line 2).
    std::optional<int> handedOver{};
    // Telnet on the line; without a say, on for a socket and off for standard input and output.
    std::optional<Telnet> telnet{};
};

// Why there is no caller on the line any more.
enum class LineLoss {
    kNone,     // the caller is there
    kHangUp,   // the caller hung up: the connection ended, DCD dropped
    kSignal,   // the board hung up on the door or shut it down (SIGHUP, SIGTERM)
    kStalled,  // the caller stopped taking the door's output: a send made no progress for 30 s
};

// The caller's line: every byte to and from the caller passes here. Each kind of line keeps its
// own carrier state; a line that could not be opened carries nothing and never loses a caller
// but to a signal.
class CallerLine {
public:
    virtual ~CallerLine() = default;

    // Sends in order; once the caller is found gone, the rest is dropped.
    virtual void Send(std::string_view bytes) = 0;
    // The oldest byte the caller typed, waiting up to waitMs for one (0: only a look); nothing
    // when none came in time or the caller is gone.
    virtual std::optional<std::uint8_t> WaitForByte(int waitMs) = 0;
    // The caller as the line's last send, wait or look found them: a loss is seen only there.
    virtual LineLoss Gone() const = 0;
    // Looks for a loss now, without waiting or reading, for work that neither sends nor reads
    // for long (a scan); what Gone says from then on.
    virtual LineLoss Look() = 0;
    // Gives the line back as it was found; the line carries nothing afterwards.
    virtual void Close() = 0;
    // What the line is, for the sysop's log: a device, standard input and output, a socket.
    virtual std::string Describe() const = 0;
};

// Opens the caller's line, once a run.
class LineOpener {
public:
    virtual ~LineOpener() = default;
    // The line the request names; one that cannot be opened carries nothing. The opener keeps it
    // to the end of the run.
    virtual CallerLine& OpenLine(const LineRequest& request) = 0;
};

}  // namespace quivex::platform
