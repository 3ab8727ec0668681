#include "text/matching_fold.h"

#include <array>
#include <cstdint>
#include <utility>

namespace quivex {
namespace {

// What each byte folds to: one or two bytes, the second 0 when there is one.
using FoldedBytes = std::array<std::array<char, 2>, 256>;

constexpr FoldedBytes MakeFolds() {
    FoldedBytes folds{};
    for (std::size_t byte = 0; byte < folds.size(); ++byte) {
        const bool lower = byte >= 'a' && byte <= 'z';
        folds[byte] = {static_cast<char>(lower ? byte - ('a' - 'A') : byte), 0};
    }
    // Code page 437's accented letters, by their base letter.
    constexpr std::pair<std::uint8_t, const char*> kAccented[] = {
        {0x80, "C"},  {0x87, "C"},                                          // Ç ç
        {0x81, "U"},  {0x96, "U"},  {0x97, "U"}, {0xA3, "U"}, {0x9A, "U"},  // ü û ù ú Ü
        {0x82, "E"},  {0x88, "E"},  {0x89, "E"}, {0x8A, "E"}, {0x90, "E"},  // é ê ë è É
        {0x83, "A"},  {0x84, "A"},  {0x85, "A"}, {0x86, "A"}, {0xA0, "A"},  // â ä à å á
        {0x8E, "A"},  {0x8F, "A"},                                          // Ä Å
        {0x8B, "I"},  {0x8C, "I"},  {0x8D, "I"}, {0xA1, "I"},               // ï î ì í
        {0x93, "O"},  {0x94, "O"},  {0x95, "O"}, {0xA2, "O"}, {0x99, "O"},  // ô ö ò ó Ö
        {0x98, "Y"},                                                        // ÿ
        {0xA4, "N"},  {0xA5, "N"},                                          // ñ Ñ
        {0x91, "AE"}, {0x92, "AE"},                                         // æ Æ
        {0xE1, "SS"},                                                       // ß
    };
    for (const auto& [byte, base] : kAccented) {
        folds[byte] = {base[0], base[1]};
    }
    return folds;
}

constexpr FoldedBytes kFolds = MakeFolds();

}  // namespace

std::string_view MatchingFoldInto(std::string_view text, std::span<char> out) {
    std::size_t length = 0;
    for (const char byte : text) {
        const auto& folded = kFolds[static_cast<unsigned char>(byte)];
        out[length++] = folded[0];
        if (folded[1] != 0) {
            out[length++] = folded[1];
        }
    }
    return {out.data(), length};
}

std::string MatchingFold(std::string_view text) {
    std::string folded(2 * text.size(), '\0');
    folded.resize(MatchingFoldInto(text, folded).size());
    return folded;
}

}  // namespace quivex
