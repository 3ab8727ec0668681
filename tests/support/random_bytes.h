#pragma once

// Seeded random bytes and lines, for boards whose files are broken the same way on every run.

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

namespace quivex::testing {

using Random = std::mt19937;

// A number from 0 to bound - 1; 0 when bound is 0.
std::size_t Below(Random& random, std::size_t bound);
// `count` bytes, none of them one of `avoid`.
std::string RandomBytes(Random& random, std::size_t count, std::string_view avoid = {});
// `count` bytes, each one of `alphabet`.
std::string RandomFrom(Random& random, std::size_t count, std::string_view alphabet);
// Lines of printable text, CR LF after each, to about `size` bytes.
std::string JunkLines(Random& random, std::size_t size);
// The text with `bytes` put in at `at`, or at its end when it is shorter.
std::string InsertedAt(std::string text, std::size_t at, std::string_view bytes);

}  // namespace quivex::testing
