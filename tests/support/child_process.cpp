#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "tests/support/child_process.h"
#include "tests/support/descriptor_io.h"

extern char** environ;

namespace quivex::testing {
namespace {

// The environment of the program: the test's own, less any caller-line devices it names, with
// the start's variables put in.
std::vector<std::string> ProgramEnvironment(
    const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable = *entry;
        const std::string_view name = variable.substr(0, variable.find('='));
        bool replaced = name.starts_with("QUIVEX_COM");
        for (const auto& [key, value] : extra) {
            replaced = replaced || name == key;
        }
        if (!replaced) {
            variables.emplace_back(variable);
        }
    }
    for (const auto& [key, value] : extra) {
        variables.push_back(key + "=" + value);
    }
    return variables;
}

std::vector<char*> PointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The child's side of the start, between fork and exec: only plain system calls.
[[noreturn]] void BecomeTheProgram(const ChildProcess::Start& start, char* const* argv,
                                   char* const* envp, const char* folder) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Moved above the standard descriptors first, so that no dup2 overwrites one still needed.
    const auto above = [](int fd) { return fd > STDERR_FILENO ? fd : fcntl(fd, F_DUPFD, 3); };
    const int input = above(start.standardInput);
    const int output = above(start.standardOutput);
    const int error = above(start.standardError);
    if (setsid() < 0) {
        _exit(126);
    }
    if (start.controllingTerminal >= 0 && ioctl(start.controllingTerminal, TIOCSCTTY, 0) != 0) {
        _exit(126);
    }
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(error, STDERR_FILENO);
    if (close_range(3, ~0U, 0) != 0) {
        for (int fd = 3; fd < 1024; ++fd) {
            close(fd);
        }
    }
    if (chdir(folder) != 0) {
        _exit(126);
    }
    execve(argv[0], argv, envp);
    _exit(127);
}

}  // namespace

void PrintTo(const ExitStatus& status, std::ostream* out) {
    switch (status.how) {
        case ExitStatus::How::kRunning:
            *out << "still running";
            return;
        case ExitStatus::How::kExited:
            *out << "exit code " << status.value;
            return;
        case ExitStatus::How::kKilled:
            *out << "killed by signal " << status.value << " (" << strsignal(status.value) << ")";
            return;
    }
}

ChildProcess::ChildProcess(const Start& start) {
    // Everything the child needs is made before the fork.
    std::vector<std::string> argvTexts{start.program.string()};
    argvTexts.insert(argvTexts.end(), start.args.begin(), start.args.end());
    std::vector<std::string> envTexts = ProgramEnvironment(start.environment);
    std::vector<char*> argv = PointersTo(argvTexts);
    std::vector<char*> envp = PointersTo(envTexts);
    const std::string folder = start.folder.string();
    pid_ = fork();
    if (pid_ < 0) {
        ThrowSystemError("cannot start " + start.program.string());
    }
    if (pid_ == 0) {
        BecomeTheProgram(start, argv.data(), envp.data(), folder.c_str());
    }
}

ChildProcess::~ChildProcess() {
    if (!Ended()) {
        kill(pid_, SIGKILL);
        int ignored = 0;
        while (waitpid(pid_, &ignored, 0) < 0 && errno == EINTR) {
        }
    }
}

bool ChildProcess::Ended() {
    if (status_.how != ExitStatus::How::kRunning) {
        return true;
    }
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) != pid_) {
        return false;
    }
    status_ = WIFEXITED(raw) ? ExitStatus::Exited(WEXITSTATUS(raw))
                             : ExitStatus{ExitStatus::How::kKilled, WTERMSIG(raw)};
    return true;
}

void ChildProcess::Signal(int signal) {
    kill(pid_, signal);
}

}  // namespace quivex::testing
