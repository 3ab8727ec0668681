// The socket line on a loopback TCP connection with telnet on: the CPU it uses while the door
// waits for a caller who types nothing, and how long the door's sends take while the caller has
// stopped reading. Usage: bench_socket_line [seconds]
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux_socket_line.h"
#include "tests/support/descriptor_io.h"

namespace {

using Clock = std::chrono::steady_clock;
using quivex::platform::CallerLine;

// One of the door's waits at its prompt.
constexpr int kPromptWaitMs = 100;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

std::size_t ReadWhatCame(int caller) {
    std::size_t total = 0;
    char buffer[65536];
    pollfd waiting{caller, POLLIN, 0};
    while (poll(&waiting, 1, 200) > 0) {
        const ssize_t n = read(caller, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        total += static_cast<std::size_t>(n);
    }
    return total;
}

// The caller reads again while the door waits for a key, which sends what the line holds.
std::size_t CallerReadsAgain(CallerLine& line, int caller) {
    std::size_t total = 0;
    for (int quiet = 0; quiet < 3;) {
        const std::size_t now = ReadWhatCame(caller);
        quiet = now == 0 ? quiet + 1 : 0;
        total += now;
        line.WaitForByte(kPromptWaitMs);
    }
    return total;
}

void IdleWait(CallerLine& line, int seconds) {
    const double cpuBefore = CpuSeconds();
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    long polls = 0;
    while (Clock::now() < until) {
        line.WaitForByte(kPromptWaitMs);
        ++polls;
    }
    const double cpu = CpuSeconds() - cpuBefore;
    std::printf("idle wait for %d s: %ld polls, %.3f s of CPU (%.3f%% of one core)\n", seconds,
                polls, cpu, 100.0 * cpu / seconds);
}

// A listing line of 80 bytes, sent while the caller does not read.
void StalledSends(CallerLine& line, int caller, int seconds) {
    const std::string listingLine(78, 'x');
    std::vector<double> sendMs;
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
        const auto start = Clock::now();
        line.Send(listingLine + "\r\n");
        sendMs.push_back(Milliseconds(Clock::now() - start));
    }
    std::sort(sendMs.begin(), sendMs.end());
    const auto at = [&sendMs](double share) {
        return sendMs[static_cast<std::size_t>(share * static_cast<double>(sendMs.size() - 1))];
    };
    std::printf(
        "caller not reading for %d s: %zu sends of 80 bytes, median %.3f ms, 99th %.3f ms, "
        "slowest %.3f ms\n",
        seconds, sendMs.size(), at(0.5), at(0.99), sendMs.back());
    const std::size_t received = CallerReadsAgain(line, caller);
    std::printf("the caller, reading again, got %zu bytes: %zu of the %zu lines\n", received,
                received / 80, sendMs.size());
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const quivex::testing::SocketEnds ends = quivex::testing::ConnectOnLoopback();
    if (ends.door < 0) {
        std::perror("loopback connection");
        return 1;
    }
    auto line = quivex::platform::host::OpenSocketLine(ends.door, quivex::platform::Telnet::kOn);
    ReadWhatCame(ends.caller);  // the telnet offer

    IdleWait(*line, seconds);
    StalledSends(*line, ends.caller, seconds);
    line.reset();
    close(ends.caller);
    close(ends.door);
    return 0;
}
