/*
 * Walks a folder tree and turns each entry into a line of text under its relative path, so that
 * two listings taken at different times can be compared as plain maps. File contents enter only as
 * a hash, which keeps the listings small.
 */
#include "tests/support/folder_listing.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace quivex::testing {

namespace fs = std::filesystem;

std::uint64_t Fnv1a(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        // Without the cast, a byte above 127 would sign-extend where char is signed and flip the
        // hash's upper bits.
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    }
    return hash;
}

std::optional<std::string> ReadWhole(const fs::path& path) {
    std::error_code error;
    // Symlinks are not followed, and a fifo is turned away before the open, which could block
    // waiting for a writer.
    if (!fs::is_regular_file(fs::symlink_status(path, error))) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Listing ListingOf(const fs::path& folder) {
    Listing listing;
    std::error_code error;
    // An error ends the walk without throwing, so a missing folder gives an empty listing.
    for (auto entry = fs::recursive_directory_iterator(folder, error);
         !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        struct stat info {};
        if (lstat(entry->path().c_str(), &info) != 0) {
            continue;
        }
        std::string description = S_ISREG(info.st_mode)    ? "file"
                                  : S_ISDIR(info.st_mode)  ? "folder"
                                  : S_ISFIFO(info.st_mode) ? "fifo"
                                                           : "other";
        // The mask drops the kind bits, and the rest prints in decimal: 0644 becomes "420".
        description += " mode " + std::to_string(info.st_mode & 07777);
        if (S_ISREG(info.st_mode)) {
            const std::optional<std::string> bytes = ReadWhole(entry->path());
            description += bytes ? " hash " + std::to_string(Fnv1a(*bytes)) : " unreadable";
        }
        listing[fs::relative(entry->path(), folder).generic_string()] = description;
    }
    return listing;
}

}  // namespace quivex::testing
