// Many nodes at once: N real doors started together on one board, each on a pseudo-terminal of
// its own as its caller's line, searching one users file while another process rewrites it in
// place, appends to it and cuts it back. It reports the searches' median and 99th-percentile
// times, the CPU the idle doors use at the prompt, and every fault it saw (then it exits 1).
// Usage: bench_nodes [--doors=64] [--searches=20] [--records=32766] [--idle-seconds=5]
#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tests/support/many_nodes.h"

namespace {

using quivex::testing::ManyNodesPlan;
using quivex::testing::ManyNodesReport;
using quivex::testing::Quantile;

// Turns the flags into a plan, has RunManyNodes carry it out and prints the report that comes
// back. Flags may come in any order; one left out keeps the plan's default, and one given twice
// keeps its last value. A bad argument throws before any door is started. The exit status
// separates the outcomes: 0 for a run without faults, 1 for a run with some, 2 for one that could
// not be started or finished.
int NumberOf(std::string_view argument, std::string_view flag, int lowest, int highest) {
    // The caller must have checked that the argument starts with the flag, since only the flag's
    // length is used here.
    const std::string_view text = argument.substr(flag.size());
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character that is no digit: "64x" gives 64 without an
    // error, and only the comparison with the end rejects it. Empty text is an error of its own.
    if (error != std::errc{} || end != text.data() + text.size() || value < lowest ||
        value > highest) {
        throw std::invalid_argument("not a number from " + std::to_string(lowest) + " to " +
                                    std::to_string(highest) + ": " + std::string(argument));
    }
    return value;
}

ManyNodesPlan ParsePlan(int argc, char** argv) {
    ManyNodesPlan plan;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with("--doors=")) {
            plan.doors = NumberOf(argument, "--doors=", 1, 1000);
        } else if (argument.starts_with("--searches=")) {
            plan.searchesPerDoor = NumberOf(argument, "--searches=", 1, 100000);
        } else if (argument.starts_with("--records=")) {
            plan.records = NumberOf(argument, "--records=", 1, 32767);
        } else if (argument.starts_with("--idle-seconds=")) {
            plan.idleTime = std::chrono::seconds(NumberOf(argument, "--idle-seconds=", 1, 600));
        } else {
            throw std::invalid_argument("unknown argument: " + std::string(argument));
        }
    }
    return plan;
}

void PrintReport(const ManyNodesPlan& plan, const ManyNodesReport& report) {
    // ParsePlan accepts no idle time below 1 second, so a time given by flag cannot make the
    // division below one by zero.
    const double idleSeconds = std::chrono::duration<double>(plan.idleTime).count();
    std::printf(
        "%d doors on one board of %d records, %d searches each, the file written meanwhile\n",
        plan.doors, plan.records, plan.searchesPerDoor);
    std::printf(
        "searches: %zu, Enter to the next prompt: median %.1f ms, 99th percentile %.1f ms, "
        "slowest %.1f ms\n",
        report.searchMs.size(), Quantile(report.searchMs, 0.5), Quantile(report.searchMs, 0.99),
        Quantile(report.searchMs, 1.0));
    // The share is of a single core for all doors together: 0.05 s of CPU over 5 s is 1.00%, and
    // doors busy on several cores could pass 100%.
    std::printf(
        "idle at the prompt for %.0f s: %.2f s of CPU for all %d doors (%.2f%% of one "
        "core)\n",
        idleSeconds, report.idleCpuSeconds, plan.doors,
        100.0 * report.idleCpuSeconds / idleSeconds);
    std::printf("the writer: %ld records rewritten in place, %ld appended, %ld cuts back\n",
                report.writer.rewrites, report.writer.appends, report.writer.truncations);
    std::printf("result lines listed: %ld\n", report.linesListed);
    if (report.faults.empty()) {
        std::printf(
            "every door ended with exit 0 through the quit farewell, and every listed line "
            "was a record of the file\n");
        return;
    }
    std::printf("faults: %zu\n", report.faults.size());
    for (const std::string& fault : report.faults) {
        std::printf("  %s\n", fault.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const ManyNodesPlan plan = ParsePlan(argc, argv);
        const ManyNodesReport report = quivex::testing::RunManyNodes(plan);
        PrintReport(plan, report);
        return report.faults.empty() ? 0 : 1;
    } catch (const std::invalid_argument& error) {
        // This handler must stand before the one for std::exception, its base class, which would
        // otherwise take these errors and leave the usage unprinted.
        std::fprintf(stderr, "bench_nodes: %s\n", error.what());
        std::fprintf(stderr,
                     "usage: bench_nodes [--doors=64] [--searches=20] [--records=32766] "
                     "[--idle-seconds=5]\n");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_nodes: %s\n", error.what());
    }
    // Reached only from the handlers, as the try block returns on its own.
    return 2;
}
