// How much CPU the door uses while a remote caller sits at the prompt and types nothing.
// Usage: bench_idle_cpu [path/to/quivex] [seconds]
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/board_files.h"
#include "tests/support/child_process.h"
#include "tests/support/descriptor_io.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using quivex::testing::OwnedFd;

// The stream is a temporary that is flushed and closed at the end of the statement, so the file is
// complete before the door starts.
void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A board whose caller is on COM1 at 38400 and has an hour left, with an empty users file.
void MakeBoard(const fs::path& board) {
    fs::create_directories(board / "MWORK");
    WriteFile(board / "QUIVEX.CFG", quivex::testing::DosLines({".\\", ".\\", "100"}));
    quivex::testing::DropFileValues caller;
    caller.connectRate = "38400";
    caller.boardName = "Idle Board";
    WriteFile(board / "TRIBBS.SYS", quivex::testing::DropFileText(caller));
    WriteFile(board / "MWORK" / "USERS.DAT", "");
}

// Without an argument the door is looked for one folder above this program's own:
// /build/bench/bench_idle_cpu leads to /build/quivex.
fs::path DoorPath(int argc, char** argv) {
    if (argc > 1) {
        return argv[1];
    }
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "quivex";
}

double CpuSeconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    // Made absolute because the child is given the board as its folder, where a relative path
    // would lead elsewhere.
    const fs::path door = fs::absolute(DoorPath(argc, argv));
    // Must be above 0, as the share of CPU is divided by it.
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    const quivex::testing::ScratchFolder board("quivex-idle");
    MakeBoard(board.Path());

    int callerFd = -1;
    int lineFd = -1;
    if (openpty(&callerFd, &lineFd, nullptr, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    const OwnedFd caller(callerFd);
    OwnedFd line(lineFd);
    const OwnedFd nothing(open("/dev/null", O_RDWR | O_CLOEXEC));
    // The door gets its serial line by name, so ttyname has to be asked while `line` is still
    // open.
    quivex::testing::ChildProcess process({.program = door,
                                           .folder = board.Path(),
                                           .environment = {{"QUIVEX_COM1", ttyname(line.Get())}},
                                           .standardInput = nothing.Get(),
                                           .standardOutput = nothing.Get()});
    line.Close();

    // Drain what the door sends so it never waits on a full line.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    char buffer[4096];
    // Without this the read below would block while the door is silent, and the loop would run
    // past its end time.
    fcntl(caller.Get(), F_SETFL, O_NONBLOCK);
    while (std::chrono::steady_clock::now() < until) {
        // Reads until nothing is waiting. An error ends the inner loop too, and the next round
        // tries again.
        while (read(caller.Get(), buffer, sizeof buffer) > 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    process.Signal(SIGTERM);
    const quivex::testing::ExitStatus status = process.WaitForEnd();

    // Read after the child has ended, so the figure covers its whole life, start-up included.
    const double cpu = CpuSeconds(process.Usage());
    std::printf("idle at the prompt for %d s: %.3f s of CPU (%.2f%% of one core); exit %d\n",
                seconds, cpu, 100.0 * cpu / seconds,
                status.how == quivex::testing::ExitStatus::How::kExited ? status.value : -1);
    return 0;
}
