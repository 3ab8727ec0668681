#pragma once

// A folder as a listing of every entry with its kind, mode and contents, to tell whether a
// program left it as it was.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quivex::testing {

// The 64-bit FNV-1a hash of the bytes.
std::uint64_t Fnv1a(std::string_view bytes);

// The bytes of an ordinary file; none for anything else, or when it cannot be read.
std::optional<std::string> ReadWhole(const std::filesystem::path& path);

// Each entry's path relative to the folder, with "file", "folder", "fifo" or "other", its mode
// and, for a file, the hash of its bytes (or "unreadable").
using Listing = std::map<std::string, std::string>;
Listing ListingOf(const std::filesystem::path& folder);

}  // namespace quivex::testing
