/*
 * Takes snapshots of processes from the text files under /proc, keeping nothing between calls. The
 * scan of the whole machine picks the numeric folder names and hands each number to the reader for
 * one process, so a process that ends between the two steps is simply left out. A file that cannot
 * be opened or lacks the wanted fields gives an empty optional.
 */
#include "tests/support/process_table.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

namespace quivex::testing {
namespace {

namespace fs = std::filesystem;

fs::path ProcOf(pid_t pid) {
    return fs::path("/proc") / std::to_string(pid);
}

bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::optional<ProcessStat> ReadProcessStat(pid_t pid) {
    std::ifstream file(ProcOf(pid) / "stat");
    std::string text;
    if (!std::getline(file, text)) {
        return std::nullopt;
    }
    // The name stands in parentheses and may hold blanks and parentheses itself.
    const std::size_t open = text.find('(');
    // Searching from the right keeps a name such as "a) b" whole: in "7 (a) b) S 1 7" the first
    // closing parenthesis would end the name early and shift every field after it.
    const std::size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return std::nullopt;
    }
    ProcessStat stat;
    stat.pid = pid;
    stat.name = text.substr(open + 1, close - open - 1);
    std::istringstream rest(text.substr(close + 1));
    std::string field;
    std::vector<std::string> fields;  // from the state on: fields 3, 4, 5, ...
    // Thirteen fields run from field 3 to field 15, so index 1 is the parent (field 4), index 2
    // the group (field 5), and 11 and 12 are the user and system times (fields 14 and 15).
    while (rest >> field && fields.size() < 13) {
        fields.push_back(field);
    }
    if (fields.size() < 13) {
        return std::nullopt;
    }
    stat.parent = std::stoi(fields[1]);
    stat.group = std::stoi(fields[2]);
    stat.cpuTicks = std::stol(fields[11]) + std::stol(fields[12]);
    return stat;
}

std::vector<ProcessStat> AllProcesses() {
    std::vector<ProcessStat> processes;
    std::error_code error;
    // With the error code the listing stops at a failure instead of throwing, and what was
    // gathered so far is still returned.
    for (auto entry = fs::directory_iterator("/proc", error);
         !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!AllDigits(name)) {
            continue;
        }
        if (const auto stat = ReadProcessStat(std::stoi(name))) {
            processes.push_back(*stat);
        }
    }
    return processes;
}

double TicksToSeconds(long ticks) {
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::optional<std::vector<int>> OpenDescriptors(pid_t pid) {
    std::error_code error;
    auto entry = fs::directory_iterator(ProcOf(pid) / "fd", error);
    if (error) {
        return std::nullopt;
    }
    std::vector<int> descriptors;
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (AllDigits(name)) {
            descriptors.push_back(std::stoi(name));
        }
    }
    // A failure halfway gives nothing, since a partial list would look like a process with fewer
    // descriptors.
    if (error) {
        return std::nullopt;
    }
    std::sort(descriptors.begin(), descriptors.end());
    return descriptors;
}

std::optional<long> ResidentKib(pid_t pid) {
    std::ifstream status(ProcOf(pid) / "status");
    constexpr std::string_view kField = "VmRSS:";
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(kField)) {
            // The conversion skips the blanks before the number and stops at the unit after it.
            return std::stol(line.substr(kField.size()));
        }
    }
    return std::nullopt;
}

}  // namespace quivex::testing
