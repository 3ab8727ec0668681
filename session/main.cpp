#include <string>

#include "platform/linux_platform.h"
#include "session/door.h"

int main(int argc, char** argv) {
    std::string commandTail;
    for (int i = 1; i < argc; ++i) {
        commandTail += (i > 1 ? " " : "") + std::string(argv[i]);
    }
    quivex::platform::host::LinuxPlatform host;
    return quivex::RunDoor(commandTail, host.Get());
}
