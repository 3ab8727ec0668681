/*
 * Compares the 32-byte blocks, which answer a question about all their bytes with a bit mask, with
 * plain loops that look at one byte after another. PlainHolding and PlainUpperCased give the
 * reference answers, and RandomBlock draws the input from generators with fixed seeds, so a
 * failure comes back on the next run. The checks of WideByteBlock are built where QUIVEX_TEXT_SSE2
 * is defined and run on a processor with AVX2.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "text/byte_block.h"
#include "text/upper_case.h"

namespace quivex {
namespace {

using Bytes = std::array<std::uint8_t, ByteBlock::kSize>;

// Bit i stands for byte i, the order the blocks use as well: a byte found at 0 and 5 gives 0x21.
// The 32 bytes of a block fill the 32 bits exactly.
std::uint32_t PlainHolding(const Bytes& bytes, std::uint8_t byte) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == byte) {
            bits |= std::uint32_t{1} << i;
        }
    }
    return bits;
}

Bytes PlainUpperCased(Bytes bytes) {
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(UpperCaseByte(static_cast<char>(byte)));
    }
    return bytes;
}

// Blocks of any bytes, and of a few bytes around the letters, where each byte is often repeated.
Bytes RandomBlock(std::mt19937& rng) {
    // Holds the neighbours of the letter and digit ranges, such as @ before A and [ after Z, where
    // a range comparison that is off by one would show. Sixteen values over 32 places also make
    // repeats certain.
    constexpr std::string_view kNearLetters = "/09:@AZ[`az{\x7F\x80\xE1\xFA";
    Bytes bytes;
    const bool anyByte = rng() % 2 == 0;
    for (std::uint8_t& byte : bytes) {
        byte = anyByte ? static_cast<std::uint8_t>(rng())
                       : static_cast<std::uint8_t>(kNearLetters[rng() % kNearLetters.size()]);
    }
    return bytes;
}

TEST(ByteBlock, FindsEveryByteAsAPlainLoopDoes) {
    std::mt19937 rng(31415);
    for (int round = 0; round < 500; ++round) {
        const Bytes bytes = RandomBlock(rng);
        const ByteBlock block(bytes.data());
        const ByteBlock upper = block.UpperCased();
        const Bytes upperBytes = PlainUpperCased(bytes);
        std::vector<ByteBlock> some;
        std::uint32_t someBits = 0;
        for (int value = 0; value < 256; ++value) {
            const auto byte = static_cast<std::uint8_t>(value);
            ASSERT_EQ(block.Holding(byte), PlainHolding(bytes, byte)) << value;
            ASSERT_EQ(block.Holding(ByteBlock::Filled(byte)), PlainHolding(bytes, byte)) << value;
            ASSERT_EQ(upper.Holding(byte), PlainHolding(upperBytes, byte)) << value;
            // About one value in sixteen joins the set; the bits expected of it are the union of
            // the single answers.
            if (rng() % 16 == 0) {
                some.push_back(ByteBlock::Filled(byte));
                someBits |= PlainHolding(bytes, byte);
            }
        }
        ASSERT_EQ(block.HoldingAnyOf(some), someBits);
        ASSERT_EQ(block.HoldingAnyOf({}), 0u);
        std::uint32_t high = 0;
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < upperBytes.size(); ++i) {
            const std::uint8_t byte = upperBytes[i];
            high |= static_cast<std::uint32_t>(bytes[i] >= 128) << i;
            // The bytes are upper-cased already, so the ranges 0-9 and A-Z are enough; the high
            // bits above come from the bytes as they were read.
            word |= static_cast<std::uint32_t>((byte >= '0' && byte <= '9') ||
                                               (byte >= 'A' && byte <= 'Z'))
                    << i;
        }
        ASSERT_EQ(block.HighBytes(), high);
        ASSERT_EQ(upper.WordBytes(), word);
    }
}

#if defined(QUIVEX_TEXT_SSE2)
// The wide block finds what the narrow one finds; its set what the comparisons with each of the
// set's bytes find, but for bytes from 128 on.
TEST(WideByteBlock, FindsItsBytesAndTheSetsBelow128AsAPlainLoopDoes) {
    if (!__builtin_cpu_supports("avx2")) {
        GTEST_SKIP() << "the wide block takes AVX2";
    }
    std::mt19937 rng(27182);
    for (int round = 0; round < 500; ++round) {
        const Bytes bytes = RandomBlock(rng);
        const WideByteBlock block(bytes.data());
        // UpperCase changes the block in place, unlike ByteBlock's UpperCased, so it works on a
        // copy and block keeps the original bytes.
        WideByteBlock upper = block;
        upper.UpperCase();
        const ByteBlock narrowUpper = ByteBlock(bytes.data()).UpperCased();
        const Bytes upperBytes = PlainUpperCased(bytes);
        std::string setBytes;
        std::uint32_t expected = 0;
        std::uint32_t high = 0;
        for (int value = 0; value < 256; ++value) {
            const auto byte = static_cast<std::uint8_t>(value);
            ASSERT_EQ(block.Holding(byte), PlainHolding(bytes, byte)) << value;
            ASSERT_EQ(upper.Holding(byte), PlainHolding(upperBytes, byte)) << value;
            high |= value >= 128 ? PlainHolding(bytes, byte) : 0;
            if (rng() % 16 == 0) {
                setBytes += static_cast<char>(byte);
                // Bytes from 128 on go into the set but not into the expectation: with e1 in both
                // the set and the block, no bit is to be set for it.
                expected |= byte < 128 ? PlainHolding(bytes, byte) : 0;
            }
        }
        ASSERT_EQ(block.HighBytes(), high);
        ASSERT_EQ(upper.WordBytes(), narrowUpper.WordBytes());
        ASSERT_EQ(block.HoldingAnyOf(ByteBlock::ByteSet(setBytes)), expected);
        ASSERT_EQ(block.HoldingAnyOf(ByteBlock::ByteSet("")), 0u);
    }
}

// Pairs found as a plain loop over the upper-cased bytes finds them: every one, and no other
// where the pairs have eight bytes or fewer; past eight, more may seem found, never fewer.
TEST(WideByteBlock, FindsThePairsOfASetAsAPlainLoopDoes) {
    if (!__builtin_cpu_supports("avx2")) {
        GTEST_SKIP() << "the wide block takes AVX2";
    }
    constexpr std::string_view kPairBytes = "/09:@AZ[`az{\x7F\x80\xE1 ,'";
    std::mt19937 rng(16180);
    for (int round = 0; round < 2000; ++round) {
        const Bytes bytes = RandomBlock(rng);
        const Bytes upperBytes = PlainUpperCased(bytes);
        std::vector<std::array<char, 2>> pairs;
        std::string distinct;
        // The count, 0 to 11, is drawn once; the loop ends when push_back has brought pairs up to
        // it.
        for (std::size_t count = rng() % 12; pairs.size() < count;) {
            // About half the pairs are copied from neighbouring bytes of the block, because random
            // ones would seldom match in a block of any bytes.
            const bool fromTheBlock = rng() % 2 == 0;
            const std::size_t at = rng() % (ByteBlock::kSize - 1);
            const std::array<char, 2> pair =
                fromTheBlock ? std::array<char, 2>{static_cast<char>(upperBytes[at]),
                                                   static_cast<char>(upperBytes[at + 1])}
                             : std::array<char, 2>{kPairBytes[rng() % kPairBytes.size()],
                                                   kPairBytes[rng() % kPairBytes.size()]};
            pairs.push_back(pair);
        }
        // The upper-cased block holds no lower-case letter; the set has no byte from 128 on.
        std::uint32_t plain = 0;
        for (const auto& [first, second] : pairs) {
            const auto inSet = [](char byte) { return static_cast<std::uint8_t>(byte) < 128; };
            if (inSet(first) && inSet(second)) {
                // The second byte's bits are moved down by one to line up with the first's: a pair
                // at bytes 4 and 5 gives bit 4 from both sides. Zero moves into bit 31, so no pair
                // can start at the last byte.
                plain |= PlainHolding(upperBytes, static_cast<std::uint8_t>(first)) &
                         PlainHolding(upperBytes, static_cast<std::uint8_t>(second)) >> 1;
                for (const char byte : {first, second}) {
                    // Counts a byte once however many pairs hold it, since the limit of eight
                    // below is on different bytes: AZ and ZA make two.
                    if (distinct.find(byte) == std::string::npos) {
                        distinct += byte;
                    }
                }
            }
        }
        const std::uint32_t found =
            WideByteBlock(bytes.data()).HoldingAnyPairOf(ByteBlock::PairSet(pairs));
        // Checked for sets of every size drawn: a bit of plain that is missing from found is a
        // pair overlooked, while extra bits pass here.
        ASSERT_EQ(found & plain, plain) << "round " << round;
        if (distinct.size() <= 8) {
            ASSERT_EQ(found, plain) << "round " << round;
        }
    }
}
#endif

// The last byte reaches the highest bit; a block at the very end of the memory it reads from
// reads nothing past it (which the sanitizer build would catch).
TEST(ByteBlock, ReadsItsThirtyTwoBytesAndNoMore) {
    std::vector<std::uint8_t> bytes(ByteBlock::kSize, 'a');
    bytes.back() = 'x';
    const ByteBlock block(bytes.data());
    EXPECT_EQ(block.Holding('x'), std::uint32_t{1} << 31);
    EXPECT_EQ(block.UpperCased().Holding('X'), std::uint32_t{1} << 31);
    // The other 31 bytes are A, giving bits 0 to 30.
    EXPECT_EQ(block.UpperCased().Holding('A'), (std::uint32_t{1} << 31) - 1);
#if defined(QUIVEX_TEXT_SSE2)
    if (__builtin_cpu_supports("avx2")) {
        EXPECT_EQ(WideByteBlock(bytes.data()).Holding('x'), std::uint32_t{1} << 31);
    }
#endif
}

}  // namespace
}  // namespace quivex
