// Times the two matching operations on invented names with typical misspellings, next to the plain
// transcriptions over the same inputs, and counts heap allocations per call.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <new>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "matching/match_score.h"
#include "matching/sound_key.h"
#include "tests/support/misspelling.h"
#include "tests/support/reference_matching.h"

namespace {

// Global new and delete are replaced so that one counter sees every heap allocation, and the
// timing loop reports how far it moved per iteration. The benchmarks walk the same list of name
// pairs, built once from a fixed seed, so their times can be set side by side. The reporter keeps
// a time per benchmark function as results arrive and prints the ratios once all runs are over. It
// finds them by function name, so those names are part of the contract. The counter is a plain
// integer, which suits benchmarks that run on one thread.
std::size_t allocationCount = 0;

}  // namespace

// Not inlined, so that the compiler does not mistake free() here for a mismatch with new.
[[gnu::noinline]] void* operator new(std::size_t size) {
    ++allocationCount;
    // malloc(0) may return null, which would look like a failure here, while new must give a real
    // address even for size 0; hence the one byte.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
    // Forwarding means an array allocation is counted once, in the single-object form.
    return operator new(size);
}
[[gnu::noinline]] void operator delete(void* memory) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete[](void* memory) noexcept {
    std::free(memory);
}
// The size goes unused because free() finds the block's extent itself; every form of delete must
// end in free() since all memory here comes from malloc().
[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
[[gnu::noinline]] void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

constexpr int NameCount = 4000;

class NameMaker {
public:
    std::string FullName() { return Word(1 + Below(2)) + " " + Word(2 + Below(2)); }

    // One or two of the slips a caller makes: a dropped, doubled or swapped letter, a vowel in a
    // letter's place.
    std::string Misspelled(std::string name) {
        return quivex::testing::Misspelled(std::move(name), 1 + Below(2), rng_, "AEIOUY");
    }

    // Gives 0 to bound - 1, so bound must not be 0. Below(2), for example, gives 0 or 1, and 1 +
    // Below(2) gives 1 or 2.
    unsigned Below(std::size_t bound) { return static_cast<unsigned>(rng_() % bound); }

private:
    static constexpr std::array<std::string_view, 22> Onsets = {
        "B", "BR", "CH", "D", "F",  "G",  "H", "J",  "K", "L", "M",
        "N", "P",  "R",  "S", "SH", "ST", "T", "TR", "V", "W", "Z"};
    static constexpr std::array<std::string_view, 9> Vowels = {"A",  "E",  "I",  "O", "U",
                                                               "AI", "EA", "OO", "Y"};
    static constexpr std::array<std::string_view, 10> Codas = {"",   "N",  "R",  "L",  "S",
                                                               "TH", "CK", "RD", "NT", "M"};

    template <std::size_t N>
    std::string_view Pick(const std::array<std::string_view, N>& parts) {
        return parts[Below(N)];
    }

    // Each syllable is an onset and a vowel, and about one in three also draws a coda. Two
    // syllables might be "BR" + "A" and "ST" + "O" + "N", giving "BRASTON".
    std::string Word(unsigned syllables) {
        std::string word;
        for (; syllables > 0; --syllables) {
            word += Pick(Onsets);
            word += Pick(Vowels);
            if (Below(3) == 0) {
                word += Pick(Codas);
            }
        }
        return word;
    }

    // Names, slips and pairings all draw from this one generator, so an extra draw anywhere
    // changes everything made after it.
    std::mt19937 rng_{1987};
};

struct NamePair {
    std::string query;
    std::string field;
};

// A search compares the typed name with every record: half the pairs are the name it was meant to
// find, half are other users.
const std::vector<NamePair>& NamePairs() {
    // Built on the first call only and kept until the program ends, so references to it stay valid
    // between benchmarks.
    static const std::vector<NamePair> pairs = [] {
        NameMaker maker;
        std::vector<std::string> names;
        for (int i = 0; i < NameCount; ++i) {
            names.push_back(maker.FullName());
        }
        std::vector<NamePair> made;
        for (const std::string& name : names) {
            const std::string query = maker.Misspelled(name);
            made.push_back({query, name});
            // Any name can be drawn, occasionally the same one again. The list of names has to be
            // complete before this loop, or early queries could only meet early names.
            made.push_back({query, names[maker.Below(names.size())]});
        }
        return made;
    }();
    return pairs;
}

// One call of `operation` per iteration, on the next pair in turn.
template <typename Operation>
void TimePerCall(benchmark::State& state, Operation operation) {
    // Fetched before the counter is read, so that building the pairs is not charged to the first
    // benchmark.
    const std::vector<NamePair>& pairs = NamePairs();
    std::size_t next = 0;
    const std::size_t allocationsBefore = allocationCount;
    for (auto _ : state) {
        operation(pairs[next]);
        // Wraps by comparison, which keeps a division out of the timed loop: 4000 names make 8000
        // pairs, so index 7999 is followed by 0.
        next = next + 1 == pairs.size() ? 0 : next + 1;
    }
    // kAvgIterations divides by the iteration count: 5000 allocations over 1000 iterations show as
    // 5.
    state.counters["allocs_per_call"] =
        benchmark::Counter(static_cast<double>(allocationCount - allocationsBefore),
                           benchmark::Counter::kAvgIterations);
}

void BM_MatchScore(benchmark::State& state) {
    TimePerCall(state, [](const NamePair& pair) {
        int16_t score = 0;
        quivex::MatchScore(pair.query, pair.field, score);
        // Without this the compiler could drop the call, as nothing else reads the score.
        benchmark::DoNotOptimize(score);
    });
}

void BM_ReferenceMatchScore(benchmark::State& state) {
    TimePerCall(state, [](const NamePair& pair) {
        int score = quivex::reference::ReferenceMatchScore(pair.query, pair.field);
        benchmark::DoNotOptimize(score);
    });
}

void BM_SoundKey(benchmark::State& state) {
    std::array<char, 256> buffer;
    TimePerCall(state, [&buffer](const NamePair& pair) {
        int16_t count = 0;
        // The span is as long as the field, so a field must fit the 256 bytes. The longest
        // invented name has 5 syllables of 6 letters and a space, 31 in all.
        quivex::SoundKey(pair.field, std::span(buffer.data(), pair.field.size()), count);
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(buffer);
    });
}

void BM_ReferenceSoundKey(benchmark::State& state) {
    TimePerCall(state, [](const NamePair& pair) {
        // The key is returned as a string, so any allocation made for it counts towards this
        // benchmark's figure.
        std::string key = quivex::reference::ReferenceSoundKey(pair.field);
        benchmark::DoNotOptimize(key);
    });
}

BENCHMARK(BM_MatchScore);
BENCHMARK(BM_ReferenceMatchScore);
BENCHMARK(BM_SoundKey);
BENCHMARK(BM_ReferenceSoundKey);

// Console output followed by how many times faster each operation is than its transcription,
// from single runs or from the medians of repeated ones.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Repetitions overwrite each other, and the median, reported after them, is what
            // remains. Other aggregates, such as the standard deviation, are passed over because
            // they would spoil the ratio.
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
                nanoseconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        PrintRatio("MatchScore");
        PrintRatio("SoundKey");
    }

private:
    void PrintRatio(const std::string& operation) {
        // Relies on the pair being named BM_X and BM_ReferenceX. If a filter left one of them out,
        // find() misses it and no ratio is printed.
        const auto real = nanoseconds_.find("BM_" + operation);
        const auto reference = nanoseconds_.find("BM_Reference" + operation);
        if (real != nanoseconds_.end() && reference != nanoseconds_.end() && real->second > 0) {
            GetOutputStream() << operation
                              << ": reference / real = " << reference->second / real->second
                              << "\n";
        }
    }

    std::map<std::string, double> nanoseconds_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows from argv, so whatever is left is an
    // error.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
