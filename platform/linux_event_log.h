#pragma once

#include <optional>
#include <string>

#include "platform/event_log.h"

namespace quivex::platform::host {

// A log file appended to with one write() a line, so that the lines of many nodes sharing it
// never mix. Opened without waiting and never as a terminal; kept only when it is an ordinary
// file or a device that takes writes (such as /dev/null).
class LinuxEventLog : public EventLog {
public:
    explicit LinuxEventLog(const std::string& path);
    ~LinuxEventLog() override;
    LinuxEventLog(const LinuxEventLog&) = delete;
    LinuxEventLog& operator=(const LinuxEventLog&) = delete;

    void Append(std::string_view line) override;

private:
    int fd_ = -1;
};

// Why a LinuxEventLog at the path would keep nothing, found without writing or making anything;
// none when it would keep its lines.
std::optional<std::string> LogProblem(const std::string& path);

}  // namespace quivex::platform::host
