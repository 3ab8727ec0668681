#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "tests/support/child_process.h"
#include "tests/support/descriptor_io.h"

extern char** environ;

namespace quivex::testing {
namespace {

// The environment of the program: the test's own, less any of the program's settings, with the
// start's variables put in.
std::vector<std::string> ProgramEnvironment(
    const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable = *entry;
        const std::string_view name = variable.substr(0, variable.find('='));
        bool replaced = name.starts_with("QUIVEX_");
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

// Plain system calls only, for the child: on kernels without close_range, the usual numbers.
void CloseRange(unsigned from, unsigned to) {
    constexpr unsigned kUsualLimit = 1023;
    if (close_range(from, to, 0) != 0) {
        for (unsigned fd = from; fd <= std::min(to, kUsualLimit); ++fd) {
            close(static_cast<int>(fd));
        }
    }
}

// In the child: closes every descriptor from 3 on but the sorted `kept`, and lets those pass the
// exec.
void CloseAllBut(const std::vector<int>& kept) {
    unsigned from = 3;
    for (const int fd : kept) {
        fcntl(fd, F_SETFD, 0);
        if (static_cast<unsigned>(fd) > from) {
            CloseRange(from, static_cast<unsigned>(fd) - 1);
        }
        from = static_cast<unsigned>(fd) + 1;
    }
    CloseRange(from, ~0U);
}

sigset_t SignalSet(const std::vector<int>& signals) {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : signals) {
        sigaddset(&set, signal);
    }
    return set;
}

// The child's side of the start, between fork and exec: only plain system calls. `handedOver`
// is the start's, sorted.
[[noreturn]] void BecomeTheProgram(const ChildProcess::Start& start,
                                   const std::vector<int>& handedOver, const sigset_t& blocked,
                                   char* const* argv, char* const* envp, const char* folder) {
    // A signal the test ignores would stay ignored across the exec.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        sigaction(signal, &byDefault, nullptr);
    }
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
    // Moved above the standard descriptors first, so that no dup2 overwrites one still needed.
    const auto above = [](int fd) {
        return fd < 0 || fd > STDERR_FILENO ? fd : fcntl(fd, F_DUPFD, 3);
    };
    const auto place = [](int fd, int standard) {
        if (fd >= 0) {
            dup2(fd, standard);
        }
    };
    const int input = above(start.standardInput);
    const int output = above(start.standardOutput);
    const int error = above(start.standardError);
    if (setsid() < 0) {
        _exit(126);
    }
    if (start.controllingTerminal >= 0 && ioctl(start.controllingTerminal, TIOCSCTTY, 0) != 0) {
        _exit(126);
    }
    place(input, STDIN_FILENO);
    place(output, STDOUT_FILENO);
    place(error, STDERR_FILENO);
    CloseAllBut(handedOver);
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
    std::vector<int> handedOver = start.handedOver;
    std::sort(handedOver.begin(), handedOver.end());
    // Blocked in this thread across the fork, so that the child never has them unblocked.
    const sigset_t blocked = SignalSet(start.blocked);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    pid_ = fork();
    if (pid_ == 0) {
        BecomeTheProgram(start, handedOver, blocked, argv.data(), envp.data(), folder.c_str());
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (pid_ < 0) {
        ThrowSystemError("cannot start " + start.program.string());
    }
}

ChildProcess::~ChildProcess() {
    if (!Ended()) {
        kill(pid_, SIGKILL);
        WaitForEnd();
    }
}

bool ChildProcess::Reap(int options) {
    int raw = 0;
    pid_t reaped = -1;
    while ((reaped = wait4(pid_, &raw, options, &usage_)) < 0 && errno == EINTR) {
    }
    if (reaped != pid_) {
        return false;
    }
    status_ = WIFEXITED(raw) ? ExitStatus::Exited(WEXITSTATUS(raw))
                             : ExitStatus{ExitStatus::How::kKilled, WTERMSIG(raw)};
    return true;
}

bool ChildProcess::Ended() {
    return status_.how != ExitStatus::How::kRunning || Reap(WNOHANG);
}

const ExitStatus& ChildProcess::WaitForEnd() {
    if (status_.how == ExitStatus::How::kRunning) {
        Reap(0);
    }
    return status_;
}

void ChildProcess::Signal(int signal) {
    kill(pid_, signal);
}

}  // namespace quivex::testing
