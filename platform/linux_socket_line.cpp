#include "platform/linux_socket_line.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace quivex::platform::host {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Bytes the caller's end has not taken yet are held up to this size. A send that would pass it
// while bytes are held is dropped whole and does not wait, so that the caller gets whole sends in
// order (never an escape or telnet sequence cut in two) and a door whose caller has stopped
// reading goes on at full speed.
constexpr std::size_t kHeldLimit = 64 * 1024;
// A send that is held waits this long at most for room, so that the door's guards still run.
constexpr milliseconds kSendWait{kLineWaitMs};
// At the close, held bytes (a farewell) are sent, and awaited at the caller's end, this long at
// most.
constexpr milliseconds kDrainLimit{1000};
// No event tells that the caller's end has what was sent: the close looks this often.
constexpr int kDeliveryLookMs = 5;

constexpr int kSendFlags = MSG_DONTWAIT | MSG_NOSIGNAL;

// Over TCP a door's end that goes with the caller's bytes unread resets the connection, which
// throws away what the caller's end has not acknowledged; a local socket's peer keeps what it has.
bool ResetsWhatIsInFlight(int fd) {
    int protocol = 0;
    socklen_t size = sizeof protocol;
    return getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &size) == 0 &&
           protocol == IPPROTO_TCP;
}

// The descriptor's file flags stay as the board set them: each call is non-blocking by itself.
class SocketLine final : public LinuxLine {
public:
    SocketLine(int fd, Telnet telnet)
        : LinuxLine(SocketDescription(fd, telnet)), fd_(fd), resets_(ResetsWhatIsInFlight(fd)) {}
    ~SocketLine() override { SocketLine::Close(); }

    SocketLine(const SocketLine&) = delete;
    SocketLine& operator=(const SocketLine&) = delete;

    void Close() override {
        if (!Closed()) {
            const auto deadline = steady_clock::now() + kDrainLimit;
            SendUntil(deadline);
            AwaitDelivery(deadline);
            MarkClosed();
        }
    }

private:
    bool SendWire(std::string_view wire) override {
        if (CarrierLost()) {
            return false;
        }
        if (Hold(wire)) {
            SendUntil(steady_clock::now() + kSendWait);
        } else {
            SendWhatFits();
        }
        return !CarrierFoundLost();
    }

    void SendAnswers(std::string_view answers) override {
        if (!CarrierLost() && Hold(answers)) {
            SendWhatFits();
        }
    }

    // False when the bytes were dropped.
    bool Hold(std::string_view wire) {
        if (!held_.empty() && held_.size() + wire.size() > kHeldLimit) {
            return false;
        }
        if (held_.empty()) {
            progress_ = steady_clock::now();
        }
        held_ += wire;
        return true;
    }

    // Sends what the socket takes now; false when bytes are still held.
    bool SendWhatFits() {
        while (!held_.empty()) {
            const ssize_t n = send(fd_, held_.data(), held_.size(), kSendFlags);
            if (n > 0) {
                held_.erase(0, static_cast<std::size_t>(n));
                progress_ = steady_clock::now();
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                NoteGone();  // EPIPE or ECONNRESET: the caller has gone
                held_.clear();
            } else if (Stalled(progress_)) {
                held_.clear();
            }
            return false;
        }
        return true;
    }

    // Sends the held bytes, waiting until deadline at most for room; a caller found gone ends the
    // wait.
    void SendUntil(steady_clock::time_point deadline) {
        while (!SendWhatFits() && !CarrierLost()) {
            const auto left = std::chrono::ceil<milliseconds>(deadline - steady_clock::now());
            if (left.count() <= 0) {
                return;
            }
            WaitFor(fd_, POLLOUT, static_cast<int>(left.count()));
        }
    }

    // Waits until the caller's end has acknowledged all that was sent, where the door's end may
    // go with the caller's bytes unread and lose it.
    void AwaitDelivery(steady_clock::time_point deadline) {
        while (resets_ && Unacknowledged() && !CarrierLost() && steady_clock::now() < deadline) {
            Sleep(kDeliveryLookMs);
        }
    }

    bool Unacknowledged() const {
        int bytes = 0;
        return ioctl(fd_, SIOCOUTQ, &bytes) == 0 && bytes > 0;
    }

    // Held bytes go out as room comes, while the door waits for the caller.
    void WaitForInput(int ms) override {
        const short events = held_.empty() ? POLLIN : static_cast<short>(POLLIN | POLLOUT);
        WaitFor(fd_, events, ms);
        SendWhatFits();
    }

    ssize_t ReadSome(char* into, std::size_t room) override {
        return recv(fd_, into, room, MSG_DONTWAIT);
    }

    // POLLRDHUP: the peer closed or ended its sending half; POLLHUP and POLLERR: a reset.
    bool PeerGone() const override {
        pollfd line{fd_, POLLRDHUP, 0};
        return poll(&line, 1, 0) > 0 &&
               (line.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
    }

    int fd_;
    bool resets_;  // closed with the caller's bytes unread, the connection is reset
    std::string held_;
    steady_clock::time_point progress_;  // when the held bytes last moved
};

}  // namespace

std::unique_ptr<LinuxLine> OpenSocketLine(int descriptor, Telnet telnet) {
    auto line = std::make_unique<SocketLine>(descriptor, telnet);
    if (telnet == Telnet::kOn) {
        line->StartTelnet();
    }
    return line;
}

std::string SocketDescription(int descriptor, Telnet telnet) {
    return "socket " + std::to_string(descriptor) +
           (telnet == Telnet::kOn ? " with telnet" : " without telnet");
}

bool IsStreamSocket(int descriptor) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISSOCK(status.st_mode)) {
        return false;
    }
    int type = 0;
    int listening = 0;
    socklen_t typeSize = sizeof type;
    socklen_t listeningSize = sizeof listening;
    return getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &typeSize) == 0 &&
           type == SOCK_STREAM &&
           getsockopt(descriptor, SOL_SOCKET, SO_ACCEPTCONN, &listening, &listeningSize) == 0 &&
           listening == 0;
}

}  // namespace quivex::platform::host
