#pragma once

// A process as /proc shows it: its parent and group, the CPU time it has used, its open
// descriptors and its resident memory. Every read gives nothing once the process is gone.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace quivex::testing {

struct ProcessStat {
    pid_t pid = 0;
    std::string name;
    pid_t parent = 0;
    pid_t group = 0;
    long cpuTicks = 0;  // user and system time, in clock ticks
};

// The process's line of /proc/<pid>/stat.
std::optional<ProcessStat> ReadProcessStat(pid_t pid);
// Every process of the machine that could be read.
std::vector<ProcessStat> AllProcesses();
// Clock ticks as seconds.
double TicksToSeconds(long ticks);
// The descriptors the process has open: the names of /proc/<pid>/fd.
std::optional<std::vector<int>> OpenDescriptors(pid_t pid);
// Its resident memory in KiB: VmRSS of /proc/<pid>/status.
std::optional<long> ResidentKib(pid_t pid);

}  // namespace quivex::testing
