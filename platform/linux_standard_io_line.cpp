#include "platform/linux_standard_io_line.h"

#include <termios.h>
#include <unistd.h>

namespace quivex::platform::host {
namespace {

constexpr const char* kStandardIo = "-";

}  // namespace

bool IsStandardIo(const std::string& device) {
    return device == kStandardIo;
}

std::optional<std::vector<Endpoint>> TakeOverStandardIo(const LineSettings& wanted) {
    std::optional<Endpoint> input = TakeOver(STDIN_FILENO, wanted);
    if (!input) {
        return std::nullopt;
    }
    // Taken in order and given back in reverse, so that two descriptors of one terminal
    // end up exactly as found.
    std::optional<Endpoint> output = TakeOver(STDOUT_FILENO, wanted);
    if (!output) {
        GiveBack(*input, TCSANOW);
        return std::nullopt;
    }
    return std::vector<Endpoint>{*input, *output};
}

}  // namespace quivex::platform::host
