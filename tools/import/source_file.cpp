/*
 * Gives the importers the bytes of a file, either its head or a run of fixed-size records, and
 * turns a failure to open or read into a UserBaseError naming the file. Both readers open through
 * the same checks, so a missing file or a directory gets the same message whichever is called
 * first.
 */
#include "tools/import/source_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "tools/import/board_user.h"

namespace quivex::import {
namespace {

namespace fs = std::filesystem;

// Enough records to a read that the calls cost nothing next to the bytes.
constexpr std::size_t kBlockBytes = 1 << 20;

std::string SystemError() {
    return std::strerror(errno);
}

}  // namespace

std::ifstream OpenSource(const fs::path& source) {
    std::error_code error;
    const fs::file_status status = fs::status(source, error);
    // Tested before `error`, which may be set for a missing file too and would then hide the
    // plainer message.
    if (status.type() == fs::file_type::not_found) {
        throw UserBaseError(source, "no such file");
    }
    if (error) {
        throw UserBaseError(source, "cannot open: " + error.message());
    }
    if (!fs::is_regular_file(status)) {
        throw UserBaseError(source, "is not a file");
    }
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        throw UserBaseError(source, "cannot open: " + SystemError());
    }
    return in;
}

std::string ReadHead(const fs::path& source, std::size_t count) {
    std::ifstream in = OpenSource(source);
    std::string head(count, '\0');
    in.read(head.data(), static_cast<std::streamsize>(count));
    // A file shorter than `count` sets the end and fail bits but not the bad bit, so it is no
    // error: the head is just cut to what was read.
    if (in.bad()) {
        throw UserBaseError(source, "cannot read: " + SystemError());
    }
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
}

void ForEachRecord(const fs::path& source, std::size_t recordSize, std::string_view records,
                   const std::function<void(std::string_view record, std::size_t index)>& each) {
    std::ifstream in = OpenSource(source);
    // A whole number of records, at least one: 1536-byte records give 682 of them, 1047552 bytes.
    // `recordSize` must not be 0.
    std::string block(std::max<std::size_t>(1, kBlockBytes / recordSize) * recordSize, '\0');
    std::size_t index = 0;
    std::size_t total = 0;
    std::size_t held = 0;  // bytes of a record that the last read left unfinished
    while (in) {
        in.read(block.data() + held, static_cast<std::streamsize>(block.size() - held));
        held += static_cast<std::size_t>(in.gcount());
        total += static_cast<std::size_t>(in.gcount());
        // Only whole records are handed out, as views into `block` that the next read overwrites.
        // With 1000-byte records and 2500 bytes held, two go to `each` and the last 500 move to
        // the front, where the next read continues them.
        const std::string_view bytes(block.data(), held - held % recordSize);
        for (std::size_t at = 0; at < bytes.size(); at += recordSize) {
            each(bytes.substr(at, recordSize), index++);
        }
        std::copy(block.begin() + static_cast<std::ptrdiff_t>(bytes.size()),
                  block.begin() + static_cast<std::ptrdiff_t>(held), block.begin());
        held -= bytes.size();
    }
    if (in.bad()) {
        throw UserBaseError(source, "cannot read: " + SystemError());
    }
    // Known only at the end, when `each` has already had every whole record. An empty file leaves
    // nothing held and passes with no calls.
    if (held != 0) {
        throw UserBaseError(source, "its size, " + std::to_string(total) +
                                        " bytes, is not a whole number of " + std::string(records));
    }
}

}  // namespace quivex::import
