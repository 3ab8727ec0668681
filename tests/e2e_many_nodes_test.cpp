#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/many_nodes.h"

// The doors of many nodes at once on one board whose users file another process writes while
// they search it: the short form of bench/bench_nodes, which runs 64 doors.

namespace quivex::testing {
namespace {

TEST(E2eManyNodes, EveryDoorQuitsNormallyAndListsOnlyLinesOfRecordsTheFileHeld) {
    const ManyNodesPlan plan{.doors = 8, .searchesPerDoor = 5, .idleTime = Millis(1000)};
    const ManyNodesReport report = RunManyNodes(plan);

    EXPECT_EQ(report.faults, std::vector<std::string>{});
    EXPECT_EQ(report.searchMs.size(), static_cast<std::size_t>(plan.doors * plan.searchesPerDoor));
    EXPECT_GT(report.linesListed, 0);
    // The file changed under the searches in every way the writer has.
    EXPECT_GT(report.writer.rewrites, 0);
    EXPECT_GT(report.writer.appends, 0);
    EXPECT_GT(report.writer.truncations, 0);
}

}  // namespace
}  // namespace quivex::testing
