#pragma once

// A caller who streams telnet commands without a byte of text, and the kinds of such floods.

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/telnet_wire.h"

namespace quivex::testing {

// Sends as fast as the other end takes them, from its own thread, until the object goes.
class TelnetFlood {
public:
    TelnetFlood(int caller, std::string opening, std::string repeated)
        : sender_([this, caller, opening = std::move(opening), repeated = std::move(repeated)] {
              Send(caller, opening);
              std::string block;
              while (block.size() < 8192) {
                  block += repeated;
              }
              while (!stop_) {
                  Send(caller, block);
              }
          }) {}
    ~TelnetFlood() {
        stop_ = true;
        sender_.join();
    }
    TelnetFlood(const TelnetFlood&) = delete;
    TelnetFlood& operator=(const TelnetFlood&) = delete;

private:
    void Send(int caller, std::string_view bytes) {
        while (!bytes.empty() && !stop_) {
            const ssize_t n = send(caller, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }

    std::atomic<bool> stop_{false};
    std::thread sender_;
};

struct FloodCase {
    const char* name;
    std::string opening;   // sent once
    std::string repeated;  // then sent for ever
};

// Each kind of command that carries no text: a NOP, an option offer, a window size, and a
// subnegotiation that never ends, so everything after it is taken as its data.
inline std::vector<FloodCase> TelnetFloodKinds() {
    return {FloodCase{"Nop", "", Wire("\xFF\xF1")},
            FloodCase{"WillTerminalType", "", Wire("\xFF\xFB\x18")},
            FloodCase{"WindowSize", "", Wire("\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0")},
            FloodCase{"SubnegotiationWithoutItsEnd", Wire("\xFF\xFA\x18"), "A"}};
}

}  // namespace quivex::testing
