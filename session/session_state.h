#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quivex {

// The settings and state of the one session this run serves.
struct SessionInfo {
    std::string mainDir;  // ends in "\"
    std::string dropDir;  // ends in "\"
    std::int16_t secSearchLevel = 0;
    bool useFossil = false;
    std::int16_t portAddress = 0;
    std::int16_t portIrq = 0;
    bool localMode = false;
    bool remote = false;
    std::int16_t securityLevel = 0;
    bool secSearchAllowed = false;
    bool ansi = false;
    std::int16_t minutesLeft = 0;
    std::int16_t commPort = 0;
    std::int32_t baudRate = 0;
    std::int16_t flowControl = 0;
    std::string boardName;
    float startTime = 0;
    std::string exitMessage;
};

// The seven terminal strings, numbered 1 to 7: colours of prompt, help, listing and farewell,
// then line erase, screen clear and rubout.
class TermCodes {
public:
    std::string& operator[](int entry) { return entries_.at(static_cast<std::size_t>(entry)); }

private:
    std::array<std::string, 8> entries_;  // entry 0 unused
};

inline SessionInfo sessionInfo;
inline TermCodes termCodes;

// Seconds since midnight, to the hundredth, as the session's clocks count them.
float ClockSeconds();

}  // namespace quivex
