// A whole session started by the board with any bytes as its drop file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_checks.h"
#include "session/door.h"
#include "tests/support/fake_platform.h"

namespace {

constexpr char kConfig[] = "C:\\BBS\r\nC:\\BBS\\DROP\r\n100\r\n";
constexpr char kDropFile[] = "C:\\BBS\\DROP\\TRIBBS.SYS";
// Every way a session started by the board can end, each with its own line on the local screen.
constexpr std::string_view kEndings[] = {
    "Thanks for using Quivex, Returning to ", "Error! Exiting program!",
    "Your BBS time has expired! Returning to ", "Keyboard input timeout! Returning to "};
// Seconds the fake clock moves whenever the door waits for the caller, so that an idle session
// reaches its inactivity time-out after a few dozen waits.
constexpr double kIdleStep = 5;

bool ShowsAnEnding(const std::string& shown) {
    for (const std::string_view ending : kEndings) {
        if (shown.find(ending) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// What the session showed on the local screen and sent to the caller.
struct Transcript {
    std::string shown;
    std::string sent;
    bool operator==(const Transcript&) const = default;
};

Transcript RunSession(std::string dropFile) {
    quivex::platform::fake::FakePlatform fake;
    fake.files.AddFolder("C:\\BBS\\MWORK");
    fake.files.AddFile("QUIVEX.CFG", kConfig);
    fake.files.AddFile(kDropFile, std::move(dropFile));
    fake.line.idleStep = kIdleStep;
    fake.line.CallerTypes("Q\r");
    fake.console.Type("Q\r");
    Require(quivex::RunDoor("", fake.platform) == 0);
    Require(fake.files.openFiles == 0);
    Require(!fake.line.IsOpen() && fake.line.closeCalls == fake.line.openCalls);
    Require(ShowsAnEnding(fake.console.History()));
    return {fake.console.History(), fake.line.sent};
}

}  // namespace

// Nothing after a Ctrl-Z in the drop file is ever read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string dropFile(reinterpret_cast<const char*>(data), size);
    Require(RunSession(dropFile) == RunSession(dropFile + '\x1a' + dropFile));
    return 0;
}
