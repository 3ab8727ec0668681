#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quivex {

// The settings and state of the one session this run serves: filled from the configuration file
// and the drop file at start-up, read by every layer after that.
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

    // Where the caller's values came from, and what the log and the choice of line need of them.
    std::string dropFilePath;
    std::string dropFileKind;
    std::vector<std::string> dropFilesPassedOver;  // the other drop files in its folder
    std::string node;
    std::string callerName;
    std::string callerAlias;
    std::optional<std::int32_t> lineHandle;  // a descriptor the board hands the caller over on
    bool boardSpeaksTelnet = false;          // and the telnet on it is the board's business
};

}  // namespace quivex
