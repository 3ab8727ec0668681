#include "search/users_file.h"

#include <algorithm>
#include <limits>

#include "text/run_time_error.h"

namespace quivex {

void UsersFile::OpenUsersFile(platform::FileServices& files, const std::string& mainDir) {
    path_ = mainDir + kUsersFileName;
    file_ = files.OpenRecordFile(path_);
    const std::uint64_t records = file_->Size() / kRecordSize;
    recordCount_ = static_cast<std::int32_t>(
        std::min<std::uint64_t>(records, std::numeric_limits<std::int32_t>::max()));
    // The room for a block is made here, once, rather than by the session's first search.
    block_.resize(static_cast<std::size_t>(std::min(kRecordsPerBlock, recordCount_)));
}

void UsersFile::CloseUsersFile() {
    file_.reset();
    recordCount_ = 0;
    blockFirst_ = 0;
    lastRequested_ = 0;
}

// Other nodes may shorten the file while a search runs: the records it no longer reaches are
// held as missing, not as a failure.
std::span<const UserRecord> UsersFile::ReadRecords(RecordBlock& into, std::int32_t first,
                                                   std::int32_t last) {
    const std::size_t wanted = static_cast<std::size_t>(last - first + 1) * kRecordSize;
    const std::size_t read = file_->ReadAt(static_cast<std::uint64_t>(first - 1) * kRecordSize,
                                           reinterpret_cast<std::uint8_t*>(into.data()), wanted);
    return {into.data(), read / kRecordSize};
}

// A block serves only the walk it was read for: any request that is not below the last one
// reads the file afresh.
void UsersFile::LoadBlockEndingAt(std::int32_t n) {
    const std::int32_t first = std::max(1, n - kRecordsPerBlock + 1);
    blockFirst_ = 0;
    blockHeld_ = static_cast<std::int32_t>(ReadRecords(block_, first, n).size());
    blockFirst_ = first;
}

RecordBlock& UsersFile::WalkRoom() {
    blockFirst_ = 0;
    return block_;
}

std::string UsersFile::Where(std::int32_t n) const {
    return path_ + " record " + std::to_string(n);
}

const UserRecord* UsersFile::ReadRecord(std::int32_t n) {
    if (n < 1 || n > recordCount_) {
        throw RunTimeError("no such user record");
    }
    if (blockFirst_ == 0 || n < blockFirst_ || n >= lastRequested_) {
        LoadBlockEndingAt(n);
    }
    lastRequested_ = n;
    const std::int32_t index = n - blockFirst_;
    return index < blockHeld_ ? &block_[static_cast<std::size_t>(index)] : nullptr;
}

}  // namespace quivex
