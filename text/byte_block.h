#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

// QUIVEX_NO_SIMD builds the portable form, so that it can be tested where SSE2 exists.
#if defined(__SSE2__) && !defined(QUIVEX_NO_SIMD)
#define QUIVEX_TEXT_SSE2 1
#include <immintrin.h>
#endif

namespace quivex {

// 32 bytes of a text looked at all at once: where they hold a byte comes as one bit per byte,
// without a loop or a branch over them. SSE2 does it in a few instructions; elsewhere it is a
// plain loop.
class ByteBlock {
public:
    static constexpr std::size_t kSize = 32;

    // The 32 bytes from `bytes` on.
    explicit ByteBlock(const std::uint8_t* bytes);
    // A block of one byte 32 times over: what the look-ups below take, made once for a search.
    static ByteBlock Filled(std::uint8_t byte);
    // The same bytes with "a" to "z" upper-cased.
    ByteBlock UpperCased() const;
    // Bit i is set when byte i is the byte that `filled` is filled with.
    std::uint32_t Holding(const ByteBlock& filled) const;
    std::uint32_t Holding(std::uint8_t byte) const { return Holding(Filled(byte)); }
    // Bit i is set when byte i is one of the bytes the blocks are filled with.
    std::uint32_t HoldingAnyOf(std::span<const ByteBlock> filled) const;
#if defined(QUIVEX_TEXT_SSE2)
    // Bytes below 128 as a set that WideByteBlock looks up in one step whatever their number.
    class ByteSet {
    public:
        explicit ByteSet(std::string_view bytes);

    private:
        friend class WideByteBlock;
        __m128i highNibbles_;  // by a byte's low nibble, a bit for each high nibble of the set
    };
    // Pairs of bytes side by side, as a set that WideByteBlock looks up in a few steps in the
    // block as upper-casing makes it: each byte of the pairs has one of eight marks, and each
    // mark the marks of the bytes that follow it in a pair. Past eight bytes, bytes share marks,
    // so that a pair may seem to be in the set that is not; one that is, is always found. A pair
    // with a lower-case letter or a byte from 128 on is never found.
    class PairSet {
    public:
        explicit PairSet(std::span<const std::array<char, 2>> pairs);

    private:
        friend class WideByteBlock;
        __m128i marksByLowNibble_;    // the marks of the bytes with each low nibble
        __m128i marksByHighNibble_;   // the marks of the bytes with each high nibble
        __m128i followingFirstFour_;  // by marks 0 to 3 as a nibble, the marks that follow them
        __m128i followingLastFour_;   // by marks 4 to 7
    };
#endif
    // Bit i is set when byte i is 128 or more.
    std::uint32_t HighBytes() const;
    // Bit i is set when byte i is a digit or one of "A" to "Z".
    std::uint32_t WordBytes() const;

private:
#if defined(QUIVEX_TEXT_SSE2)
    ByteBlock(__m128i low, __m128i high) : low_(low), high_(high) {}

    __m128i low_;
    __m128i high_;
#else
    ByteBlock() = default;

    std::array<std::uint8_t, kSize> bytes_;
#endif
};

#if defined(QUIVEX_TEXT_SSE2)
inline ByteBlock::ByteBlock(const std::uint8_t* bytes)
    : low_(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes))),
      high_(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + kSize / 2))) {}

// The comparisons are signed, so bytes from 128 on count as below "a" and stay as they are.
inline ByteBlock ByteBlock::UpperCased() const {
    const auto upperCased = [](__m128i half) {
        const __m128i lowerCase = _mm_and_si128(_mm_cmpgt_epi8(half, _mm_set1_epi8('a' - 1)),
                                                _mm_cmplt_epi8(half, _mm_set1_epi8('z' + 1)));
        return _mm_xor_si128(half, _mm_and_si128(lowerCase, _mm_set1_epi8('a' - 'A')));
    };
    return {upperCased(low_), upperCased(high_)};
}

inline ByteBlock ByteBlock::Filled(std::uint8_t byte) {
    const __m128i half = _mm_set1_epi8(static_cast<char>(byte));
    return {half, half};
}

inline std::uint32_t ByteBlock::Holding(const ByteBlock& filled) const {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low_, filled.low_))) |
           static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high_, filled.high_)))
               << kSize / 2;
}

inline std::uint32_t ByteBlock::HoldingAnyOf(std::span<const ByteBlock> filled) const {
    __m128i low = _mm_setzero_si128();
    __m128i high = _mm_setzero_si128();
    for (const ByteBlock& wanted : filled) {
        low = _mm_or_si128(low, _mm_cmpeq_epi8(low_, wanted.low_));
        high = _mm_or_si128(high, _mm_cmpeq_epi8(high_, wanted.high_));
    }
    return static_cast<std::uint32_t>(_mm_movemask_epi8(low)) |
           static_cast<std::uint32_t>(_mm_movemask_epi8(high)) << kSize / 2;
}

inline ByteBlock::ByteSet::ByteSet(std::string_view bytes) {
    std::array<std::uint8_t, 16> rows{};
    for (const auto byte :
         std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) {
        if (byte < 128) {
            rows[byte & 15u] = static_cast<std::uint8_t>(rows[byte & 15u] | 1u << (byte >> 4));
        }
    }
    highNibbles_ = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows.data()));
}

// The same 32 bytes in one register of AVX2, for the processors that have it: the looks at every
// record of a search take half the instructions. The comparisons are signed, as ByteBlock's.
class WideByteBlock {
public:
    [[gnu::target("avx2")]] explicit WideByteBlock(const std::uint8_t* bytes)
        : bytes_(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes))) {}
    // As ByteBlock's.
    [[gnu::target("avx2")]] std::uint32_t Holding(std::uint8_t byte) const {
        return Bits(_mm256_cmpeq_epi8(bytes_, _mm256_set1_epi8(static_cast<char>(byte))));
    }
    [[gnu::target("avx2")]] std::uint32_t HighBytes() const { return Bits(bytes_); }
    // "a" to "z" upper-cased, in place: a block is never handed over in a register, which
    // functions made without AVX would take otherwise.
    [[gnu::target("avx2")]] void UpperCase() {
        bytes_ = _mm256_xor_si256(bytes_,
                                  _mm256_and_si256(Within('a', 'z'), _mm256_set1_epi8('a' - 'A')));
    }
    [[gnu::target("avx2")]] std::uint32_t WordBytes() const {
        return Bits(_mm256_or_si256(Within('0', '9'), Within('A', 'Z')));
    }
    // Bit i is set when byte i, below 128, is one of the set's; a byte from 128 on is never. The
    // set's row of each byte by its low nibble (0 for a byte from 128 on), and the byte's bit in
    // it by its high nibble.
    [[gnu::target("avx2")]] std::uint32_t HoldingAnyOf(const ByteBlock::ByteSet& set) const {
        const __m256i rows = _mm256_broadcastsi128_si256(set.highNibbles_);
        const __m256i bitOfHighNibble =
            _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0,  //
                             1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
        const __m256i bits =
            _mm256_and_si256(_mm256_shuffle_epi8(rows, bytes_),
                             _mm256_shuffle_epi8(bitOfHighNibble, HighNibbles(bytes_)));
        return ~Bits(_mm256_cmpeq_epi8(bits, _mm256_setzero_si256()));
    }

    // Bit i is set when bytes i and i + 1 may be a pair of the set, as PairSet says.
    [[gnu::target("avx2")]] std::uint32_t HoldingAnyPairOf(const ByteBlock::PairSet& set) const {
        const __m256i lowNibbles = _mm256_and_si256(bytes_, _mm256_set1_epi8(15));
        const __m256i marks = _mm256_and_si256(
            _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(set.marksByLowNibble_), lowNibbles),
            _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(set.marksByHighNibble_),
                                HighNibbles(bytes_)));
        const __m256i following = _mm256_or_si256(
            _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(set.followingFirstFour_),
                                _mm256_and_si256(marks, _mm256_set1_epi8(15))),
            _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(set.followingLastFour_),
                                HighNibbles(marks)));
        // The marks of each byte's next, the last byte's none.
        const __m256i nextMarks =
            _mm256_alignr_epi8(_mm256_permute2x128_si256(marks, marks, 0x81), marks, 1);
        const __m256i pairs = _mm256_and_si256(following, nextMarks);
        return ~Bits(_mm256_cmpeq_epi8(pairs, _mm256_setzero_si256()));
    }

private:
    [[gnu::target("avx2")]] static __m256i HighNibbles(__m256i bytes) {
        return _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(15));
    }
    // Bytes from `first` to `last` set to all ones.
    [[gnu::target("avx2")]] __m256i Within(char first, char last) const {
        return _mm256_and_si256(
            _mm256_cmpgt_epi8(bytes_, _mm256_set1_epi8(static_cast<char>(first - 1))),
            _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(last + 1)), bytes_));
    }
    // Bit i is the top bit of byte i.
    [[gnu::target("avx2")]] static std::uint32_t Bits(__m256i bytes) {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
    }

    __m256i bytes_;
};

// Marks by byte, the first of the pairs' bytes given 0, the next 1, and on round to 0 after 7.
inline ByteBlock::PairSet::PairSet(std::span<const std::array<char, 2>> pairs) {
    std::array<std::uint8_t, 128> markOf{};
    std::uint8_t marks = 0;
    const auto mark = [&](char byte) -> std::uint8_t {
        const auto value = static_cast<std::uint8_t>(byte);
        if (markOf[value] == 0) {
            markOf[value] = static_cast<std::uint8_t>(1u << (marks++ % 8));
        }
        return markOf[value];
    };
    std::array<std::uint8_t, 16> byLow{};
    std::array<std::uint8_t, 16> byHigh{};
    std::array<std::uint8_t, 8> following{};
    for (const auto& [first, second] : pairs) {
        const auto never = [](char byte) {
            const auto value = static_cast<std::uint8_t>(byte);
            return value >= 128 || (value >= 'a' && value <= 'z');
        };
        if (never(first) || never(second)) {
            continue;
        }
        for (const char byte : {first, second}) {
            const auto value = static_cast<std::uint8_t>(byte);
            byLow[value & 15u] = static_cast<std::uint8_t>(byLow[value & 15u] | mark(byte));
            byHigh[value >> 4] = static_cast<std::uint8_t>(byHigh[value >> 4] | mark(byte));
            if (value >= 'A' && value <= 'Z') {  // the lower case has the same low nibble
                byHigh[(value | 0x20u) >> 4] =
                    static_cast<std::uint8_t>(byHigh[(value | 0x20u) >> 4] | mark(byte));
            }
        }
        const std::uint8_t firstMark = mark(first);
        following[static_cast<std::size_t>(std::countr_zero(firstMark))] |= mark(second);
    }
    std::array<std::uint8_t, 16> firstFour{};
    std::array<std::uint8_t, 16> lastFour{};
    for (std::size_t nibble = 0; nibble < 16; ++nibble) {
        for (std::size_t bit = 0; bit < 4; ++bit) {
            if ((nibble >> bit & 1u) != 0) {
                firstFour[nibble] = static_cast<std::uint8_t>(firstFour[nibble] | following[bit]);
                lastFour[nibble] = static_cast<std::uint8_t>(lastFour[nibble] | following[bit + 4]);
            }
        }
    }
    const auto load = [](const std::array<std::uint8_t, 16>& table) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data()));
    };
    marksByLowNibble_ = load(byLow);
    marksByHighNibble_ = load(byHigh);
    followingFirstFour_ = load(firstFour);
    followingLastFour_ = load(lastFour);
}

inline std::uint32_t ByteBlock::HighBytes() const {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(low_)) |
           static_cast<std::uint32_t>(_mm_movemask_epi8(high_)) << kSize / 2;
}

// Signed comparisons again: bytes from 128 on are below "0" and are no word bytes.
inline std::uint32_t ByteBlock::WordBytes() const {
    const auto within = [](__m128i half, char first, char last) {
        return _mm_and_si128(_mm_cmpgt_epi8(half, _mm_set1_epi8(static_cast<char>(first - 1))),
                             _mm_cmplt_epi8(half, _mm_set1_epi8(static_cast<char>(last + 1))));
    };
    const auto wordBytes = [&](__m128i half) {
        return _mm_movemask_epi8(_mm_or_si128(within(half, '0', '9'), within(half, 'A', 'Z')));
    };
    return static_cast<std::uint32_t>(wordBytes(low_)) |
           static_cast<std::uint32_t>(wordBytes(high_)) << kSize / 2;
}
#else
inline ByteBlock::ByteBlock(const std::uint8_t* bytes) {
    std::memcpy(bytes_.data(), bytes, kSize);
}

inline ByteBlock ByteBlock::UpperCased() const {
    ByteBlock upper = *this;
    for (std::uint8_t& byte : upper.bytes_) {
        if (byte >= 'a' && byte <= 'z') {
            byte = static_cast<std::uint8_t>(byte - ('a' - 'A'));
        }
    }
    return upper;
}

inline ByteBlock ByteBlock::Filled(std::uint8_t byte) {
    ByteBlock filled;
    filled.bytes_.fill(byte);
    return filled;
}

inline std::uint32_t ByteBlock::Holding(const ByteBlock& filled) const {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < kSize; ++i) {
        bits |= static_cast<std::uint32_t>(bytes_[i] == filled.bytes_[i]) << i;
    }
    return bits;
}

inline std::uint32_t ByteBlock::HoldingAnyOf(std::span<const ByteBlock> filled) const {
    std::uint32_t bits = 0;
    for (const ByteBlock& wanted : filled) {
        bits |= Holding(wanted);
    }
    return bits;
}

inline std::uint32_t ByteBlock::HighBytes() const {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < kSize; ++i) {
        bits |= static_cast<std::uint32_t>(bytes_[i] >= 128) << i;
    }
    return bits;
}

inline std::uint32_t ByteBlock::WordBytes() const {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < kSize; ++i) {
        const std::uint8_t byte = bytes_[i];
        const bool word = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z');
        bits |= static_cast<std::uint32_t>(word) << i;
    }
    return bits;
}
#endif

}  // namespace quivex
