#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quivex {

// What a drop file says of the caller and the session, in the session's own terms.
struct SessionValues {
    std::int16_t securityLevel = 0;
    bool ansi = false;
    std::int16_t minutesLeft = 0;
    bool remote = false;  // false: a local session, with no caller's line
    std::int32_t baudRate = 0;
    std::int16_t commPort = 0;     // 0 where the file names no port
    std::int16_t flowControl = 0;  // 2: RTS/CTS
    std::optional<std::string> boardName;
    std::optional<std::int32_t> node;
    std::string callerName;
    std::string callerAlias;                     // empty where the file has none
    std::optional<std::int16_t> door32CommType;  // DOOR32.SYS line 1: 0 local, 1 serial, 2 telnet
    std::optional<std::int32_t> door32Handle;    // DOOR32.SYS line 2
    bool boardSpeaksTelnet = false;           // the board handles the caller's telnet on its socket
    std::optional<std::int32_t> secondsLeft;  // where the file gives the time left in seconds
    bool operator==(const SessionValues&) const = default;
};

}  // namespace quivex
