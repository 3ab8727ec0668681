#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "platform/telnet_filter.h"

namespace quivex::platform::host {

// No wait of a line is longer than this, so that an idle door uses next to no CPU and still
// sees its guards, a hang-up and a signal in time.
constexpr int kLineWaitMs = 100;

void Sleep(int ms);
// Waits up to ms for one of events on fd, or for a signal.
void WaitFor(int fd, short events, int ms);

// One open connection to the caller, as each kind of line makes it: the bytes that arrived, and
// whether the caller is still there. A hangup or termination signal counts as the caller gone.
// With telnet on, the caller's commands are taken out of what arrives and the door's text is
// sent as telnet wants it, whatever carries the bytes.
class CallerConnection {
public:
    virtual ~CallerConnection() = default;

    // Opens the telnet protocol with the server's offer.
    void StartTelnet();
    // Sends in order; false when the caller was found gone before every byte was out.
    bool Send(std::string_view bytes);

    // True when a byte waits; waits up to kLineWaitMs for one when none does.
    bool WaitForByte();
    // The oldest waiting byte; 0 when none waits.
    std::uint8_t TakeByte();

    // The presence test, noting a loss: once lost, it stays lost.
    bool CarrierLost();
    // The loss as the last send or poll noted it.
    bool CarrierFoundLost() const { return gone_; }
    // A look that notes nothing: that is left to the connection's own polls and sends.
    bool CarrierLostNow() const;

protected:
    void NoteGone() { gone_ = true; }

private:
    // The bytes as they go on the wire; false when the caller was found gone.
    virtual bool SendWire(std::string_view wire) = 0;
    // Waits up to kLineWaitMs for the caller's bytes.
    virtual void WaitForInput() = 0;
    // One non-blocking read: the bytes read, 0 at the end of the stream, -1 with errno.
    virtual ssize_t ReadSome(char* into, std::size_t room) = 0;
    // The other end gone as the descriptor shows it (hung up, reset, DCD off).
    virtual bool PeerGone() const = 0;

    void ReadAvailable();
    void Arrived(std::string_view bytes);

    bool gone_ = false;
    std::deque<std::uint8_t> received_;
    std::unique_ptr<TelnetFilter> telnet_;
};

}  // namespace quivex::platform::host
