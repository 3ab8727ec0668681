#pragma once

// A program started by a test the way a board or a server starts one: in a session of its own,
// with the standard descriptors (and, when asked, the controlling terminal) the test hands it.

#include <sys/resource.h>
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

// The program, started at once with every signal at its default and none blocked unless asked;
// killed and reaped with the object if it is still running then.
class ChildProcess {
public:
    struct Start {
        std::filesystem::path program{};
        std::vector<std::string> args{};  // after the program's own name
        std::filesystem::path folder{};   // the working folder
        // Put into the test's own environment, which loses every QUIVEX_ setting it has.
        std::vector<std::pair<std::string, std::string>> environment{};
        // Descriptors of the test that become the program's 0, 1 and 2 (-1: the test's own 0, 1
        // or 2); the test keeps its own.
        int standardInput = -1;
        int standardOutput = -1;
        int standardError = -1;
        // A terminal that becomes the controlling terminal of the program's session; -1 for none.
        int controllingTerminal = -1;
        // Descriptors of the test the program inherits at their own numbers, as a board hands a
        // door its caller's socket; every other one is closed for it.
        std::vector<int> handedOver{};
        // Signals blocked from the fork on, as a board's thread that keeps them blocked leaves
        // them to the programs it starts.
        std::vector<int> blocked{};
    };

    // Throws std::runtime_error with the system's reason when the program cannot be started.
    explicit ChildProcess(const Start& start);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Whether the program has ended (its status is then kept), without waiting.
    bool Ended();
    // Waits for the program to end, however long it takes.
    const ExitStatus& WaitForEnd();
    // kRunning until Ended() or WaitForEnd() has seen the end.
    const ExitStatus& Status() const { return status_; }
    // What the program used (CPU time, peak memory), once its end has been seen.
    const rusage& Usage() const { return usage_; }
    pid_t Pid() const { return pid_; }
    void Signal(int signal);

private:
    // Takes the status and usage of an ended program from wait4 with `options`.
    bool Reap(int options);

    pid_t pid_ = -1;
    ExitStatus status_;
    rusage usage_{};
};

}  // namespace quivex::testing
