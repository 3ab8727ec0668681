#pragma once

// Many doors at once on one board, as a board with many nodes runs them: each the real program
// on a pseudo-terminal of its own as its caller's line, with a drop file and a log of its own,
// all searching one users file while another process writes that file.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/pty_harness.h"

namespace quivex::testing {

struct ManyNodesPlan {
    int doors = 64;
    int searchesPerDoor = 20;
    std::int32_t records = 32766;
    Millis idleTime{5000};  // how long the doors' CPU is watched while their callers sit idle
};

// What the other process did to the users file while the doors searched it.
struct WriterCounts {
    long rewrites = 0;     // whole records written again in place
    long appends = 0;      // new records after the last
    long truncations = 0;  // the file cut back to its starting size
};

struct ManyNodesReport {
    // A time for each search: from each Enter the caller typed for it (the query and every
    // page-pause answer) to the prompt that followed, added up.
    std::vector<double> searchMs;
    long linesListed = 0;       // result lines the callers received, all searches together
    double idleCpuSeconds = 0;  // the CPU all doors used together while watched at the prompt
    WriterCounts writer;
    std::vector<std::string> faults;  // a line for each thing that did not hold; empty when all did
};

// Writes a users file of `plan.records` invented users and starts the doors together while
// another process rewrites records in place, appends new ones and now and then cuts the file
// back. Each caller makes its searches (name, alias, city and level searches, answering the page
// pauses with Enter and then N), sits at the prompt while the doors' CPU is watched, then quits.
// A fault is any door that does not end with exit 0 through the quit farewell of its own board
// (its log ending with the quit), any wait that runs out, a search whose listing differs from
// the count in the door's log, and any listed line that is not the line of a record the file
// held at some moment.
ManyNodesReport RunManyNodes(const ManyNodesPlan& plan);

// The q-th quantile of the samples (q from 0 to 1) by the nearest rank; 0 for no samples.
double Quantile(std::vector<double> samples, double q);

}  // namespace quivex::testing
