#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux_platform.h"
#include "platform/linux_signals.h"
#include "session/command_line.h"
#include "session/door.h"

// On many boards the door's standard error is the caller's screen: nothing may ever reach it,
// not even the runtime's report of a failure met before the door's own error exit is in place.
int main(int argc, char** argv) try {
    quivex::platform::host::InstallSignalHandling();  // before anything a signal could cut short
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (const std::optional<std::string> answer = quivex::CommandLineAnswer(args)) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }
    std::string commandTail;
    for (int i = 1; i < argc; ++i) {
        commandTail += (i > 1 ? " " : "") + std::string(argv[i]);
    }
    quivex::platform::host::LinuxPlatform host;
    return quivex::RunDoor(commandTail, host.Get());
} catch (...) {
    return 0;
}
