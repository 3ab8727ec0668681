#pragma once

#include "session/session.h"
#include "terminal/call_end.h"

namespace quivex {

inline constexpr char kErrorFarewell[] = "Error! Exiting program!";

// The one way out of a call: the farewell line on both screens or the silent close that the end
// asks for (a farewell only while the line still has its caller), then the line and every open
// file closed, then the log's last line. A failure met on the way out ends it without another
// farewell, and the rest of the way out still runs.
void EndCall(Session& session, const CallEnd& end);

}  // namespace quivex
