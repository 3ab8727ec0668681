/*
 * Declares the door's settings and the call that reads them.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/file_services.h"
#include "screen/term_codes.h"

namespace quivex {

inline constexpr char kConfigFileName[] = "QUIVEX.CFG";

// What QUIVEX.CFG holds.
struct Config {
    std::string mainDir;  // ends in "\"
    std::string dropDir;  // ends in "\"
    std::int16_t secSearchLevel = 0;
    bool useFossil = false;
    // 0 leaves the port to the drop file; any other value also needs a nonzero portIrq, or the
    // line is refused.
    std::int16_t portAddress = 0;
    std::int16_t portIrq = 0;
    CallerColours colours;
};

Config ReadConfig(platform::FileServices& files);

}  // namespace quivex
