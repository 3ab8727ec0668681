#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace quivex {

// The matches of a text search in the listing's order: the highest score first and, among equal
// scores, in the scan's order (the last record first). It keeps one byte for each record of the
// file once a record matches, so that a search that matches every record holds no more than that
// and one that matches none holds nothing.
class ListingOrder {
public:
    explicit ListingOrder(std::int32_t recordCount) : recordCount_(recordCount) {}

    // Record `number`, 1 to the record count, matches with `score`, 0 to 100.
    void Add(std::int32_t number, std::int16_t score) {
        if (scoreOf_.empty()) {
            scoreOf_.resize(static_cast<std::size_t>(recordCount_), kNone);
        }
        scoreOf_[static_cast<std::size_t>(number - 1)] = static_cast<std::uint8_t>(score + 1);
        ++matches_[static_cast<std::size_t>(score)];
    }

    // Calls list(number) for each match in order, until it returns false.
    template <typename List>
    void ForEach(List list) const {
        for (std::size_t score = matches_.size(); score-- > 0;) {
            std::int32_t left = matches_[score];
            for (std::size_t index = scoreOf_.size(); left > 0 && index-- > 0;) {
                if (scoreOf_[index] == score + 1) {
                    --left;
                    if (!list(static_cast<std::int32_t>(index + 1))) {
                        return;
                    }
                }
            }
        }
    }

private:
    static constexpr std::uint8_t kNone = 0;  // else the score + 1

    std::int32_t recordCount_;
    std::vector<std::uint8_t> scoreOf_;        // by record number - 1
    std::array<std::int32_t, 101> matches_{};  // by score
};

}  // namespace quivex
