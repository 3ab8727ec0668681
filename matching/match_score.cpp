#include "matching/match_score.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quivex {
namespace {

// A stretch of each text still to be matched, as half-open position ranges; neither is empty.
struct RangePair {
    std::size_t start1;
    std::size_t end1;
    std::size_t start2;
    std::size_t end2;
};

// Last-in-first-out work list. Texts whose shorter one has at most 50 characters never need more
// than the 25 entries held in place; longer texts of unlucky shape spill onto the heap, which is
// only used once the places are full.
class PendingRanges {
public:
    bool Empty() const { return inPlaceCount_ == 0; }

    void Push(const RangePair& range) {
        if (inPlaceCount_ < inPlace_.size()) {
            inPlace_[inPlaceCount_++] = range;
        } else {
            spilled_.push_back(range);
        }
    }

    RangePair Pop() {
        if (!spilled_.empty()) {
            const RangePair range = spilled_.back();
            spilled_.pop_back();
            return range;
        }
        return inPlace_[--inPlaceCount_];
    }

private:
    std::array<RangePair, 25> inPlace_;
    std::size_t inPlaceCount_ = 0;
    std::vector<RangePair> spilled_;
};

struct CommonRun {
    std::size_t pos1 = 0;
    std::size_t pos2 = 0;
    std::size_t length = 0;
};

std::size_t EqualPrefixLength(const unsigned char* a, const unsigned char* b, std::size_t limit) {
    std::size_t length = 0;
    while (length < limit && a[length] == b[length]) {
        ++length;
    }
    return length;
}

// Finds the columns of text 2 that hold a given byte by testing one column after another.
class ColumnWalk {
public:
    explicit ColumnWalk(const unsigned char* text2) : text2_(text2) {}

    // The first column from `from` on that holds `byte`, or `end` if none before it.
    std::size_t Next(unsigned char byte, std::size_t from, std::size_t end) const {
        while (from < end && text2_[from] != byte) {
            ++from;
        }
        return from;
    }

private:
    const unsigned char* text2_;
};

// For a text 2 of at most 64 bytes: one bit per column for every byte of either text, so that the
// next column holding a byte takes a few bit operations instead of a hard-to-predict test per
// column.
class ColumnMasks {
public:
    static constexpr std::size_t MaxColumns = 64;

    ColumnMasks(std::string_view text1, std::string_view text2) {
        // Only the entries of bytes of the two texts are set up, and only those are read.
        for (const char byte : text2) {
            masks_[Index(byte)] = 0;
        }
        for (const char byte : text1) {
            masks_[Index(byte)] = 0;
        }
        for (std::size_t column = 0; column < text2.size(); ++column) {
            masks_[Index(text2[column])] |= std::uint64_t{1} << column;
        }
    }

    // The first column from `from` on that holds `byte`, or MaxColumns if none; `end` is not
    // needed, as the caller stops at any column past it.
    std::size_t Next(unsigned char byte, std::size_t from, std::size_t /*end*/) const {
        const std::uint64_t columns = from < MaxColumns ? masks_[byte] >> from << from : 0;
        return columns == 0 ? MaxColumns : static_cast<std::size_t>(std::countr_zero(columns));
    }

private:
    static unsigned char Index(char byte) { return static_cast<unsigned char>(byte); }

    std::array<std::uint64_t, 256> masks_;
};

// Longest run shared by the two stretches, as the fast scan finds it: after any run met, the row
// goes on behind that run, so starts inside it are never tried (and a longer run there is missed).
// Starts too close to a stretch's end to beat the best run so far are not tried either.
// columns.Next(byte, from, end) gives the first column from `from` on that holds `byte`, or a
// column at or past `end` when there is none before it.
template <typename Columns>
CommonRun FindRun(const unsigned char* text1, const unsigned char* text2, const Columns& columns,
                  const RangePair& range) {
    CommonRun best;
    for (std::size_t i = range.start1; i + best.length < range.end1; ++i) {
        const unsigned char first = text1[i];
        std::size_t j = columns.Next(first, range.start2, range.end2 - best.length);
        while (j < range.end2 - best.length) {
            const std::size_t limit = std::min(range.end1 - i, range.end2 - j);
            const std::size_t length = EqualPrefixLength(text1 + i, text2 + j, limit);
            if (length > best.length) {
                best = {i, j, length};
            }
            j = columns.Next(first, j + length, range.end2 - best.length);
        }
    }
    return best;
}

// Pairs of one-character pieces are not pushed: the scan would already have joined equal ones to
// the run.
bool WorthMatching(std::size_t length1, std::size_t length2) {
    return length1 != 0 && length2 != 0 && !(length1 == 1 && length2 == 1);
}

template <typename Columns>
std::size_t MatchedCharacters(std::string_view text1, std::string_view text2,
                              const Columns& columns) {
    const auto* bytes1 = reinterpret_cast<const unsigned char*>(text1.data());
    const auto* bytes2 = reinterpret_cast<const unsigned char*>(text2.data());
    std::size_t total = 0;
    PendingRanges pending;
    RangePair range{0, text1.size(), 0, text2.size()};
    for (;;) {
        const CommonRun run = FindRun(bytes1, bytes2, columns, range);
        if (run.length != 0) {
            total += 2 * run.length;
            if (WorthMatching(run.pos1 - range.start1, run.pos2 - range.start2)) {
                pending.Push({range.start1, run.pos1, range.start2, run.pos2});
            }
            const std::size_t after1 = run.pos1 + run.length;
            const std::size_t after2 = run.pos2 + run.length;
            // The right part would be pushed last and so taken next: it is taken up at once.
            if (WorthMatching(range.end1 - after1, range.end2 - after2)) {
                range = {after1, range.end1, after2, range.end2};
                continue;
            }
        }
        if (pending.Empty()) {
            break;
        }
        range = pending.Pop();
    }
    return total;
}

std::size_t MatchedCharacters(std::string_view text1, std::string_view text2) {
    if (text2.size() <= ColumnMasks::MaxColumns) {
        return MatchedCharacters(text1, text2, ColumnMasks(text1, text2));
    }
    return MatchedCharacters(text1, text2,
                             ColumnWalk(reinterpret_cast<const unsigned char*>(text2.data())));
}

}  // namespace

std::int16_t ScorePercent(std::size_t total, std::size_t lengthSum) {
    // Within 16-bit lengths this is the 32-bit product over the 16-bit sum; the total never
    // exceeds the length sum, so the wider form past them cannot overflow either.
    if (lengthSum <= UINT16_MAX) {
        return static_cast<std::int16_t>(static_cast<std::uint32_t>(total) * 100 /
                                         static_cast<std::uint16_t>(lengthSum));
    }
    return static_cast<std::int16_t>(static_cast<std::uint64_t>(total) * 100 / lengthSum);
}

void MatchScore(std::string_view text1, std::string_view text2, int16_t& score) {
    if (text1.empty() || text2.empty()) {
        score = text1.empty() && text2.empty() ? 100 : 0;
        return;
    }
    score = ScorePercent(MatchedCharacters(text1, text2), text1.size() + text2.size());
}

}  // namespace quivex
