#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quivex {

// Table of code characters for A..Z.
inline constexpr std::string_view SoundCodes = "01230120022455012623010202";

// Writes the sound key of `text` into the first `count` bytes of `keyBuffer`, whose size must equal
// text's. count: 0 for empty text (buffer untouched), -1 when sizes differ (buffer untouched).
// A key longer than 32767 digits is cut there, as count cannot hold more.
void SoundKey(std::string_view text, std::span<char> keyBuffer, int16_t& count);

}  // namespace quivex
