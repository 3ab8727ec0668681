#pragma once

// A program started by a test the way a board or a server starts one: in a session of its own,
// with the standard descriptors (and, when asked, the controlling terminal) the test hands it.

#include <sys/types.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace quivex::testing {

// How a program run ended.
struct ExitStatus {
    enum class How { kRunning, kExited, kKilled };
    How how = How::kRunning;
    int value = 0;  // the exit code, or the signal that killed it

    static ExitStatus Exited(int code) { return {How::kExited, code}; }
    bool operator==(const ExitStatus&) const = default;
};
void PrintTo(const ExitStatus& status, std::ostream* out);

// The program, started at once; killed and reaped with the object if it is still running then.
class ChildProcess {
public:
    struct Start {
        std::filesystem::path program{};
        std::vector<std::string> args{};  // after the program's own name
        std::filesystem::path folder{};   // the working folder
        // Put into the test's own environment, which loses its QUIVEX_COMn settings.
        std::vector<std::pair<std::string, std::string>> environment{};
        // Descriptors of the test that become the program's 0, 1 and 2; the test keeps its own.
        int standardInput = -1;
        int standardOutput = -1;
        int standardError = -1;
        // A terminal that becomes the controlling terminal of the program's session; -1 for none.
        int controllingTerminal = -1;
    };

    // Throws std::runtime_error with the system's reason when the program cannot be started.
    explicit ChildProcess(const Start& start);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Whether the program has ended (its status is then kept), without waiting.
    bool Ended();
    // kRunning until Ended() has seen the end.
    const ExitStatus& Status() const { return status_; }
    pid_t Pid() const { return pid_; }
    void Signal(int signal);

private:
    pid_t pid_ = -1;
    ExitStatus status_;
};

}  // namespace quivex::testing
