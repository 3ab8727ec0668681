// How much CPU the door uses while a remote caller sits at the prompt and types nothing.
// Usage: bench_idle_cpu [path/to/quivex] [seconds]
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

fs::path MakeBoard() {
    const fs::path board = fs::temp_directory_path() / ("quivex-idle-" + std::to_string(getpid()));
    fs::create_directories(board / "MWORK");
    WriteFile(board / "QUIVEX.CFG", ".\\\r\n.\\\r\n100\r\n");
    std::string drop;
    for (const char* line : {"1", "IDLE CALLER", "X", "50", "N", "Y", "60", "X", "X", "X", "X", "1",
                             "38400", "38400", "Y", "X", "Idle Board", "X"}) {
        drop += std::string(line) + "\r\n";
    }
    WriteFile(board / "TRIBBS.SYS", drop);
    WriteFile(board / "MWORK" / "USERS.DAT", "");
    return board;
}

fs::path DoorPath(int argc, char** argv) {
    if (argc > 1) {
        return argv[1];
    }
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "quivex";
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path door = fs::absolute(DoorPath(argc, argv));
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    const fs::path board = MakeBoard();

    int caller = -1;
    int line = -1;
    if (openpty(&caller, &line, nullptr, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    const std::string lineName = ttyname(line);
    const pid_t child = fork();
    if (child == 0) {
        setenv("QUIVEX_COM1", lineName.c_str(), 1);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        if (chdir(board.c_str()) != 0) {
            _exit(127);
        }
        execl(door.c_str(), door.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(line);

    // Drain what the door sends so it never waits on a full line.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    char buffer[4096];
    fcntl(caller, F_SETFL, O_NONBLOCK);
    while (std::chrono::steady_clock::now() < until) {
        while (read(caller, buffer, sizeof buffer) > 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    close(caller);
    fs::remove_all(board);

    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("idle at the prompt for %d s: %.3f s of CPU (%.2f%% of one core); exit %d\n",
                seconds, cpu, 100.0 * cpu / seconds, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
