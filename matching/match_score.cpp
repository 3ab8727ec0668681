#include "matching/match_score.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// QUIVEX_NO_SIMD builds the portable form, so that it can be tested where SSE2 exists.
#if defined(__SSE2__) && !defined(QUIVEX_NO_SIMD)
#define QUIVEX_MATCHING_SSE2 1
#include <emmintrin.h>
#endif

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
// than the 25 entries held in place (every waiting part and the run behind it take at least two of
// its characters); longer texts of unlucky shape spill onto the heap, which is
// only used once the places are full.
class PendingRanges {
public:
    bool Empty() const { return inPlaceCount_ == 0; }

    // Adds the range only if `wanted`; in place this takes no branch on `wanted`, which is
    // impossible to foresee.
    void PushIf(const RangePair& range, bool wanted) {
        if (inPlaceCount_ < inPlace_.size()) {
            inPlace_[inPlaceCount_] = range;
            inPlaceCount_ += static_cast<std::size_t>(wanted);
        } else if (wanted) {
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

// Rows start1, start1 + 1, ... of a stretch, for texts too long for bit masks.
class EveryRow {
public:
    explicit EveryRow(const RangePair& range) : row_(range.start1), end_(range.end1) {}

    bool Done() const { return row_ >= end_; }
    std::size_t Take() { return row_++; }
    void StopAt(std::size_t end) { end_ = end; }

private:
    std::size_t row_;
    std::size_t end_;
};

// Texts of any length: columns are tested one after another and runs compared byte by byte.
class AnyTexts {
public:
    AnyTexts(std::string_view text1, std::string_view text2)
        : text1_(reinterpret_cast<const unsigned char*>(text1.data())),
          text2_(reinterpret_cast<const unsigned char*>(text2.data())) {}

    static EveryRow RowsWithStarts(const RangePair& range) { return EveryRow(range); }

    static bool MayHoldLongerRun(std::size_t /*row*/, const RangePair& /*range*/,
                                 std::size_t /*best*/) {
        return true;
    }

    // The first column from `from` on that holds the row's byte, or `end` if none before it.
    std::size_t NextColumn(std::size_t row, std::size_t from, std::size_t end) const {
        while (from < end && text2_[from] != text1_[row]) {
            ++from;
        }
        return from;
    }

    std::size_t RunLength(std::size_t row, std::size_t column, std::size_t limit) const {
        std::size_t length = 0;
        while (length < limit && text1_[row + length] == text2_[column + length]) {
            ++length;
        }
        return length;
    }

private:
    const unsigned char* text1_;
    const unsigned char* text2_;
};

const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

template <typename Word>
Word Load(const unsigned char* bytes) {
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Bits from..end-1 of a 64-bit mask, for from <= end <= 63.
std::uint64_t BitsBetween(std::size_t from, std::size_t end) {
    return (std::uint64_t{1} << end) - (std::uint64_t{1} << from);
}

// The rows of a stretch that hold a byte found somewhere in its columns, lowest first.
class RowBits {
public:
    explicit RowBits(std::uint64_t rows) : rows_(rows) {}

    bool Done() const { return rows_ == 0; }
    std::size_t Take() {
        const auto row = static_cast<std::size_t>(std::countr_zero(rows_));
        rows_ &= rows_ - 1;
        return row;
    }
    void StopAt(std::size_t end) { rows_ &= BitsBetween(0, end); }

private:
    std::uint64_t rows_;
};

#if defined(QUIVEX_MATCHING_SSE2)
// A text of at most 63 bytes in up to four 16-byte blocks, read without touching a byte outside
// it: from 16 bytes on, the last block ends with the text and overlaps the one before.
class TextBlocks {
public:
    TextBlocks(const unsigned char* bytes, std::size_t length) : length_(length) {
        if (length < 16) {
            count_ = 1;
            offsets_[0] = 0;
            blocks_[0] = LoadShort(bytes, length);
        } else {
            count_ = (length + 15) / 16;
            for (std::size_t block = 0; block < count_; ++block) {
                offsets_[block] = std::min(16 * block, length - 16);
                blocks_[block] =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + offsets_[block]));
            }
        }
        // Places left over repeat the last block, so that a fixed number of blocks can be read.
        for (std::size_t block = count_; block < MaxBlocks; ++block) {
            offsets_[block] = offsets_[count_ - 1];
            blocks_[block] = blocks_[count_ - 1];
        }
    }

    std::size_t Count() const { return count_; }

    void CopyTo(unsigned char* copy) const {
        for (std::size_t block = 0; block < MaxBlocks; ++block) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + offsets_[block]), blocks_[block]);
        }
    }

    // One bit per position of the text that holds `byte`, from the first `Blocks` blocks.
    template <std::size_t Blocks>
    std::uint64_t ColumnsHolding(unsigned char byte) const {
        const __m128i wanted = _mm_set1_epi8(static_cast<char>(byte));
        std::uint64_t columns = 0;
        for (std::size_t block = 0; block < Blocks; ++block) {
            const auto equal = static_cast<std::uint32_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(wanted, blocks_[block])));
            columns |= std::uint64_t{equal} << offsets_[block];
        }
        // The zero lanes past a short text are no part of it.
        return columns & BitsBetween(0, length_);
    }

    static constexpr std::size_t MaxBlocks = 4;

private:
    // Fewer than 16 bytes, in the low lanes; overlapping reads agree on the bytes they share.
    static __m128i LoadShort(const unsigned char* bytes, std::size_t length) {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        if (length >= 8) {
            low = Load<std::uint64_t>(bytes);
            high = Load<std::uint64_t>(bytes + length - 8) >> (8 * (15 - length)) >> 8;
        } else if (length >= 4) {
            low = Load<std::uint32_t>(bytes) |
                  std::uint64_t{Load<std::uint32_t>(bytes + length - 4)} << (8 * (length - 4));
        } else if (length > 0) {
            low = std::uint64_t{bytes[0]} | std::uint64_t{bytes[length / 2]} << (8 * (length / 2)) |
                  std::uint64_t{bytes[length - 1]} << (8 * (length - 1));
        }
        return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
    }

    std::size_t length_;
    std::size_t count_;
    std::array<std::size_t, MaxBlocks> offsets_;
    __m128i blocks_[MaxBlocks];
};
#endif

// Texts of at most 63 bytes, the common case of names: one bit per column for every row, so that
// rows that cannot beat the best run so far are passed over after a few bit operations, and the
// next column holding a row's byte takes no test per column; runs are compared eight bytes at a
// time in padded copies.
class ShortTexts {
public:
    static constexpr std::size_t MaxLength = 63;

    ShortTexts(std::string_view text1, std::string_view text2) {
        std::memcpy(bytes1_.data(), text1.data(), text1.size());
        FillRowColumns(Bytes(text1), text1.size(), Bytes(text2), text2.size());
    }

    RowBits RowsWithStarts(const RangePair& range) const {
        return RowBits(rowsFound_ & BitsBetween(range.start1, range.end1));
    }

    // False when no start in the row, met or not, can hold a run longer than `best`: none has the
    // row's byte and, `best` places further on, the byte of that later row. Runs met in a row only
    // decide where that row goes on, so such a row can be passed over whole.
    bool MayHoldLongerRun(std::size_t row, const RangePair& range, std::size_t best) const {
        const std::uint64_t starts = rowColumns_[row] & (rowColumns_[row + best] >> best);
        return (starts & BitsBetween(range.start2, range.end2 - best)) != 0;
    }

    // The first column from `from` on that holds the row's byte, or 64 if none; `end` is not
    // needed, as the caller stops at any column past it.
    std::size_t NextColumn(std::size_t row, std::size_t from, std::size_t /*end*/) const {
        return static_cast<std::size_t>(
            std::countr_zero(rowColumns_[row] & ~((std::uint64_t{1} << from) - 1)));
    }

    std::size_t RunLength(std::size_t row, std::size_t column, std::size_t limit) const {
        std::size_t length = 0;
        for (;;) {
            const std::uint64_t differing = Load<std::uint64_t>(bytes1_.data() + row + length) ^
                                            Load<std::uint64_t>(bytes2_.data() + column + length);
            if (differing != 0) {
                length += FirstDifferingByte(differing);
                break;
            }
            length += WordSize;
            if (length >= limit) {
                break;
            }
        }
        return std::min(length, limit);
    }

private:
    static constexpr std::size_t WordSize = sizeof(std::uint64_t);
    static constexpr std::size_t CopySize = 64 + WordSize;

    // Stores a row's columns and gives its bit among the rows found, noted in the same pass over
    // the rows to spare a second loop.
    std::uint64_t KeepRow(std::size_t row, std::uint64_t columns) {
        rowColumns_[row] = columns;
        return static_cast<std::uint64_t>(columns != 0) << row;
    }

#if defined(QUIVEX_MATCHING_SSE2)
    // Sixteen columns at a time: the row's byte against every byte of text 2.
    void FillRowColumns(const unsigned char* text1, std::size_t length1, const unsigned char* text2,
                        std::size_t length2) {
        const TextBlocks blocks2(text2, length2);
        blocks2.CopyTo(bytes2_.data());
        switch (blocks2.Count()) {
            case 1:
                FillRows<1>(text1, length1, blocks2);
                break;
            case 2:
                FillRows<2>(text1, length1, blocks2);
                break;
            default:
                FillRows<TextBlocks::MaxBlocks>(text1, length1, blocks2);
                break;
        }
    }

    template <std::size_t Blocks>
    void FillRows(const unsigned char* text1, std::size_t length1, const TextBlocks& blocks2) {
        std::uint64_t rowsFound = 0;
        for (std::size_t row = 0; row < length1; ++row) {
            rowsFound |= KeepRow(row, blocks2.ColumnsHolding<Blocks>(text1[row]));
        }
        rowsFound_ = rowsFound;
    }
#else
    void FillRowColumns(const unsigned char* text1, std::size_t length1, const unsigned char* text2,
                        std::size_t length2) {
        std::memcpy(bytes2_.data(), text2, length2);
        std::array<std::uint64_t, 256> columnsOf;
        // Only the entries of bytes of the two texts are set up, and only those are read.
        for (std::size_t column = 0; column < length2; ++column) {
            columnsOf[text2[column]] = 0;
        }
        for (std::size_t row = 0; row < length1; ++row) {
            columnsOf[text1[row]] = 0;
        }
        for (std::size_t column = 0; column < length2; ++column) {
            columnsOf[text2[column]] |= std::uint64_t{1} << column;
        }
        std::uint64_t rowsFound = 0;
        for (std::size_t row = 0; row < length1; ++row) {
            rowsFound |= KeepRow(row, columnsOf[text1[row]]);
        }
        rowsFound_ = rowsFound;
    }
#endif

    static std::size_t FirstDifferingByte(std::uint64_t differing) {
        if constexpr (std::endian::native == std::endian::little) {
            return static_cast<std::size_t>(std::countr_zero(differing)) / 8;
        } else {
            return static_cast<std::size_t>(std::countl_zero(differing)) / 8;
        }
    }

    // Any word read inside a text, and the blocks of text 2, stay inside its copy.
    std::array<unsigned char, CopySize> bytes1_{};
    std::array<unsigned char, CopySize> bytes2_{};
    std::array<std::uint64_t, MaxLength> rowColumns_;
    std::uint64_t rowsFound_ = 0;
};

// Longest run shared by the two stretches, as the fast scan finds it: after any run met, the row
// goes on behind that run, so starts inside it are never tried (and a longer run there is missed).
// Starts too close to a stretch's end to beat the best run so far are not tried either.
// texts.NextColumn(row, from, end) gives the first column from `from` on that holds the row's
// byte, or a column at or past `end` when there is none before it.
template <typename Texts>
CommonRun FindRun(const Texts& texts, const RangePair& range) {
    CommonRun best;
    for (auto rows = texts.RowsWithStarts(range); !rows.Done();) {
        const std::size_t i = rows.Take();
        if (!texts.MayHoldLongerRun(i, range, best.length)) {
            continue;
        }
        std::size_t j = texts.NextColumn(i, range.start2, range.end2 - best.length);
        while (j < range.end2 - best.length) {
            const std::size_t limit = std::min(range.end1 - i, range.end2 - j);
            const std::size_t length = texts.RunLength(i, j, limit);
            if (length > best.length) {
                best = {i, j, length};
                rows.StopAt(range.end1 - length);
            }
            j = texts.NextColumn(i, j + length, range.end2 - best.length);
        }
    }
    return best;
}

// Pairs of one-character pieces are not pushed: the scan would already have joined equal ones to
// the run.
bool WorthMatching(std::size_t length1, std::size_t length2) {
    return (length1 != 0) & (length2 != 0) & (length1 + length2 > 2);
}

template <typename Texts>
std::size_t MatchedCharacters(const Texts& texts, std::size_t length1, std::size_t length2) {
    std::size_t total = 0;
    PendingRanges pending;
    RangePair range{0, length1, 0, length2};
    for (;;) {
        const CommonRun run = FindRun(texts, range);
        total += 2 * run.length;
        const bool found = run.length != 0;
        const std::size_t after1 = run.pos1 + run.length;
        const std::size_t after2 = run.pos2 + run.length;
        pending.PushIf({range.start1, run.pos1, range.start2, run.pos2},
                       found & WorthMatching(run.pos1 - range.start1, run.pos2 - range.start2));
        // The right part would be pushed last and so taken next: it is taken up at once.
        if (found && WorthMatching(range.end1 - after1, range.end2 - after2)) {
            range = {after1, range.end1, after2, range.end2};
            continue;
        }
        if (pending.Empty()) {
            break;
        }
        range = pending.Pop();
    }
    return total;
}

std::size_t MatchedCharacters(std::string_view text1, std::string_view text2) {
    if (text1.size() <= ShortTexts::MaxLength && text2.size() <= ShortTexts::MaxLength) {
        return MatchedCharacters(ShortTexts(text1, text2), text1.size(), text2.size());
    }
    return MatchedCharacters(AnyTexts(text1, text2), text1.size(), text2.size());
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
