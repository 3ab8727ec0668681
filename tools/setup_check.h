#pragma once

#include <ostream>

#include "platform/environment.h"
#include "platform/file_services.h"

namespace quivex::tools {

// What the door would find in the folder it runs in, as the door reads it: QUIVEX.CFG, the drop
// file it would take and the values it gives, the users file and its records, the log. One plain
// line a finding on `out`, each "right: " or "wrong: "; true when nothing is wrong. It starts no
// session, opens no line, and writes or makes no file.
bool CheckDoorFolder(platform::FileServices& files, platform::Environment& environment,
                     std::ostream& out);

}  // namespace quivex::tools
