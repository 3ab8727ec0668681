#pragma once

#include <string_view>

namespace quivex::platform {

// The sysop's log of what a session did.
class EventLog {
public:
    virtual ~EventLog() = default;
    // Appends the line, stamped with the date, the time and the process id, in one write; a failure
    // is never reported and changes nothing for the session.
    virtual void Append(std::string_view line) = 0;
};

}  // namespace quivex::platform
