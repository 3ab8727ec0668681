#include "search/users_file.h"

#include <algorithm>
#include <limits>

#include "text/run_time_error.h"

namespace quivex {
namespace {

// The scan walks the file from its end; records are fetched a block at a time, in that order,
// so a search costs a read call per block rather than per record. A block serves only the walk
// it was read for: any request that is not below the last one reads the file afresh. 256 KiB
// stays in the processor's cache while it is matched, and is large enough that the calls cost
// next to nothing beside the copying of the bytes.
constexpr std::int32_t kRecordsPerBlock = 1024;

}  // namespace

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
void UsersFile::LoadBlockEndingAt(std::int32_t n) {
    const std::int32_t first = std::max(1, n - kRecordsPerBlock + 1);
    auto* into = reinterpret_cast<std::uint8_t*>(block_.data());
    blockFirst_ = 0;
    const std::size_t wanted = static_cast<std::size_t>(n - first + 1) * kRecordSize;
    const std::size_t read =
        file_->ReadAt(static_cast<std::uint64_t>(first - 1) * kRecordSize, into, wanted);
    blockHeld_ = static_cast<std::int32_t>(read / kRecordSize);
    blockFirst_ = first;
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

std::span<const UserRecord> UsersFile::RecordsUpTo(std::int32_t n) {
    if (ReadRecord(n) == nullptr) {
        return {};
    }
    return {block_.data(), static_cast<std::size_t>(n - blockFirst_ + 1)};
}

}  // namespace quivex
