#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <utility>

namespace quivex::testing {

// `text` with up to `slips` slips of a hurried typist, each at a place drawn from `random`: a
// dropped, doubled or swapped letter, or, when `replacements` is not empty, one of them in a
// letter's place. A swap at the last letter, and any slip once the text is empty, do nothing.
inline std::string Misspelled(std::string text, unsigned slips, std::mt19937& random,
                              std::string_view replacements = {}) {
    const auto below = [&random](std::size_t bound) {
        return static_cast<std::size_t>(random() % bound);
    };
    for (; slips > 0 && !text.empty(); --slips) {
        const std::size_t at = below(text.size());
        switch (below(replacements.empty() ? 3 : 4)) {
            case 0:
                text.erase(at, 1);
                break;
            case 1:
                text.insert(at, 1, text[at]);
                break;
            case 2:
                if (at + 1 < text.size()) {
                    std::swap(text[at], text[at + 1]);
                }
                break;
            default:
                text[at] = replacements[below(replacements.size())];
                break;
        }
    }
    return text;
}

}  // namespace quivex::testing
