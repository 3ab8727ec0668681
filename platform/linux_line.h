#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/caller_line.h"
#include "platform/telnet_filter.h"

namespace quivex::platform::host {

// No wait of a line is longer than this, so that an idle door uses next to no CPU and still
// sees its guards, a hang-up and a signal in time.
constexpr int kLineWaitMs = 100;
// A send that makes no progress this long means the caller has stopped reading: the caller
// counts as gone, so that nobody can hold a node by not reading.
constexpr std::chrono::milliseconds kStallLimit{30000};

void Sleep(int ms);
// Waits up to ms for one of events on fd, or for a signal.
void WaitFor(int fd, short events, int ms);

// What every open Linux line shares: the bytes that arrived, and whether the caller is still
// there. A hangup or termination signal counts as the caller gone. With telnet on, the caller's
// commands are taken out of what arrives and the door's text is sent as telnet wants it,
// whatever carries the bytes.
class LinuxLine : public CallerLine {
public:
    void Send(std::string_view bytes) override;
    std::optional<std::uint8_t> WaitForByte(int waitMs) override;
    LineLoss Gone() const override;
    LineLoss Look() override;
    std::string Describe() const override { return description_; }

    // Opens the telnet protocol with the server's offer.
    void StartTelnet();
    // How long a send may make no progress; kStallLimit unless a test shortens it.
    void LimitStalls(std::chrono::milliseconds limit) { stallLimit_ = limit; }

protected:
    explicit LinuxLine(std::string description) : description_(std::move(description)) {}

    // The presence test, noting a loss: once lost, it stays lost.
    bool CarrierLost();
    bool CarrierFoundLost() const { return loss_ != LineLoss::kNone; }
    void NoteGone();
    // A send that has made no progress since `since` for too long has lost its caller; true then.
    bool Stalled(std::chrono::steady_clock::time_point since);
    // Closed lines carry nothing; the kind's Close gives its descriptors back first.
    void MarkClosed() { closed_ = true; }
    bool Closed() const { return closed_; }

private:
    // The bytes as they go on the wire; false when the caller was found gone.
    virtual bool SendWire(std::string_view wire) = 0;
    // The protocol's answers to what arrived, sent without waiting for room where the kind can
    // hold bytes, so that a caller who floods negotiation and reads nothing delays no wait.
    virtual void SendAnswers(std::string_view answers) { SendWire(answers); }
    // Waits up to ms for the caller's bytes.
    virtual void WaitForInput(int ms) = 0;
    // One non-blocking read: the bytes read, 0 at the end of the stream, -1 with errno.
    virtual ssize_t ReadSome(char* into, std::size_t room) = 0;
    // The other end gone as the descriptor shows it (hung up, reset, DCD off).
    virtual bool PeerGone() const = 0;

    void ReadAvailable();
    void Arrived(std::string_view bytes);

    std::string description_;
    LineLoss loss_ = LineLoss::kNone;
    bool closed_ = false;
    std::chrono::milliseconds stallLimit_ = kStallLimit;
    std::deque<std::uint8_t> received_;
    std::unique_ptr<TelnetFilter> telnet_;
};

// The line when none could be opened: it carries nothing, its waits sleep, and a signal is the
// only loss it sees.
class NoLine : public CallerLine {
public:
    void Send(std::string_view /*bytes*/) override {}
    std::optional<std::uint8_t> WaitForByte(int waitMs) override;
    LineLoss Gone() const override { return signalled_ ? LineLoss::kSignal : LineLoss::kNone; }
    LineLoss Look() override;
    void Close() override {}
    std::string Describe() const override { return "none"; }

private:
    bool signalled_ = false;
};

}  // namespace quivex::platform::host
