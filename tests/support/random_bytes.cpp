/*
 * Nothing here keeps state between calls: the functions that draw numbers take them from the
 * caller's engine, so the same seed and the same order of calls give the same bytes.
 */
#include "tests/support/random_bytes.h"

#include <algorithm>

namespace quivex::testing {

std::size_t Below(Random& random, std::size_t bound) {
    return bound == 0 ? 0 : random() % bound;
}

std::string RandomBytes(Random& random, std::size_t count, std::string_view avoid) {
    std::string bytes;
    bytes.reserve(count);
    while (bytes.size() < count) {
        const char byte = static_cast<char>(random() & 0xFF);
        // A byte in `avoid` is thrown away and drawn again, so `avoid` must leave at least one
        // value free or the loop never ends.
        if (avoid.find(byte) == std::string_view::npos) {
            bytes += byte;
        }
    }
    return bytes;
}

std::string RandomFrom(Random& random, std::size_t count, std::string_view alphabet) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += alphabet[Below(random, alphabet.size())];
    }
    return text;
}

std::string JunkLines(Random& random, std::size_t size) {
    std::string junk;
    // The last line may run past `size` by up to 91 bytes, which the extra 100 cover.
    junk.reserve(size + 100);
    while (junk.size() < size) {
        junk += RandomFrom(random, 1 + Below(random, 90),
                           "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz0123456789,\"") +
                "\r\n";
    }
    return junk;
}

std::string InsertedAt(std::string text, std::size_t at, std::string_view bytes) {
    text.insert(std::min(at, text.size()), bytes);
    return text;
}

}  // namespace quivex::testing
