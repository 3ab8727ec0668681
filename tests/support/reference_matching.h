#pragma once

// Plain transcriptions of the two matching operations, for checking the fast ones against.
// Clarity comes before speed here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/upper_case.h"

namespace quivex::reference {

inline constexpr std::string_view ReferenceSoundCodes = "01230120022455012623010202";

// The whole key, without the cut at 32767 digits of the real operation.
inline std::string ReferenceSoundKey(std::string_view text) {
    std::string key;
    char previous = '\0';
    for (char byte : text) {
        byte = UpperCaseByte(byte);
        if (byte >= 'A' && byte <= 'Z') {
            byte = ReferenceSoundCodes[static_cast<std::size_t>(byte - 'A')];
            if (byte != '0' && byte != previous) {
                key += byte;
            }
        }
        previous = byte;
    }
    return key;
}

struct ReferenceRun {
    std::size_t pos1 = 0;
    std::size_t pos2 = 0;
    std::size_t length = 0;
};

// Stretches are inclusive: text1[s1..e1] and text2[s2..e2]. The start limits of the real scan are
// left out: they only skip starts too near the end to hold a longer run, so the result is the same.
inline ReferenceRun ReferenceFindRun(std::string_view text1, std::string_view text2, std::size_t s1,
                                     std::size_t e1, std::size_t s2, std::size_t e2) {
    ReferenceRun best;
    for (std::size_t i = s1; i <= e1; ++i) {
        std::size_t j = s2;
        while (j <= e2) {
            std::size_t k = 0;
            while (i + k <= e1 && j + k <= e2 && text1[i + k] == text2[j + k]) {
                ++k;
            }
            if (k == 0) {
                j = j + 1;
            } else {
                if (k > best.length) {
                    best = {i, j, k};
                }
                j = j + k;  // the jump behind the run just met
            }
        }
    }
    return best;
}

// Every non-empty pair of pieces is matched again, one-character pairs included.
inline int ReferenceMatchScore(std::string_view text1, std::string_view text2) {
    if (text1.empty()) {
        return text2.empty() ? 100 : 0;
    }
    if (text2.empty()) {
        return 0;
    }
    struct Stretches {
        std::size_t s1, e1, s2, e2;
    };
    std::vector<Stretches> pending{{0, text1.size() - 1, 0, text2.size() - 1}};
    std::uint64_t total = 0;
    while (!pending.empty()) {
        const Stretches p = pending.back();
        pending.pop_back();
        const ReferenceRun run = ReferenceFindRun(text1, text2, p.s1, p.e1, p.s2, p.e2);
        if (run.length == 0) {
            continue;
        }
        total += 2 * run.length;
        if (run.pos1 > p.s1 && run.pos2 > p.s2) {
            pending.push_back({p.s1, run.pos1 - 1, p.s2, run.pos2 - 1});
        }
        const std::size_t q1 = run.pos1 + run.length - 1;
        const std::size_t q2 = run.pos2 + run.length - 1;
        if (q1 < p.e1 && q2 < p.e2) {
            pending.push_back({q1 + 1, p.e1, q2 + 1, p.e2});
        }
    }
    return static_cast<int>(total * 100 / (text1.size() + text2.size()));
}

}  // namespace quivex::reference
