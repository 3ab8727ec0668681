#pragma once

#include "platform/caller_line.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/file_services.h"
#include "platform/speaker.h"
#include "platform/workers.h"

namespace quivex::platform {

// Everything the door asks of the machine it runs on.
struct Platform {
    Clock& clock;
    ConsoleDevice& console;
    Speaker& speaker;
    FileServices& files;
    LineOpener& lines;
    Environment& environment;
    Workers& workers;
};

}  // namespace quivex::platform
