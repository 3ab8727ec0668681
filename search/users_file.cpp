#include "search/users_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "session/host.h"
#include "session/run_time_error.h"

namespace quivex {
namespace {

// The scan walks the file from its end; records are fetched a block at a time, in that order,
// so a search costs a read call per block rather than per record. A block serves only the walk
// it was read for: any request that is not below the last one reads the file afresh.
constexpr std::int32_t kRecordsPerBlock = 128;

std::unique_ptr<platform::InputFile> usersFile;
std::int32_t recordCount = 0;
std::vector<UserRecord> block;
std::int32_t blockFirst = 0;  // record number held at the start of the block; 0 when empty
std::int32_t lastRequested = 0;

void LoadBlockEndingAt(std::int32_t n) {
    const std::int32_t first = std::max(1, n - kRecordsPerBlock + 1);
    block.resize(static_cast<std::size_t>(n - first + 1));
    const std::size_t bytes = block.size() * kRecordSize;
    auto* into = reinterpret_cast<std::uint8_t*>(block.data());
    if (usersFile->ReadAt(static_cast<std::uint64_t>(first - 1) * kRecordSize, into, bytes) !=
        bytes) {
        blockFirst = 0;
        throw RunTimeError("cannot read the user record");
    }
    blockFirst = first;
}

std::uint16_t WordAt(const UserRecord& record, int position) {
    const auto offset = static_cast<std::size_t>(position - 1);
    return static_cast<std::uint16_t>(record.bytes[offset] | record.bytes[offset + 1] << 8);
}

}  // namespace

void OpenUsersFile(const std::string& mainDir) {
    usersFile = Host().files.OpenRecordFile(mainDir + kUsersFileName);
    const std::uint64_t records = usersFile->Size() / kRecordSize;
    recordCount = static_cast<std::int32_t>(
        std::min<std::uint64_t>(records, std::numeric_limits<std::int32_t>::max()));
}

void CloseUsersFile() {
    usersFile.reset();
    recordCount = 0;
    blockFirst = 0;
    lastRequested = 0;
}

std::int32_t RecordCount() {
    return recordCount;
}

const UserRecord& ReadRecord(std::int32_t n) {
    if (n < 1 || n > recordCount) {
        throw RunTimeError("no such user record");
    }
    if (blockFirst == 0 || n < blockFirst || n >= lastRequested) {
        LoadBlockEndingAt(n);
    }
    lastRequested = n;
    return block[static_cast<std::size_t>(n - blockFirst)];
}

std::string_view FieldText(const UserRecord& record, int position) {
    const auto* start = record.bytes.data() + (position - 1);
    const auto* end = static_cast<const std::uint8_t*>(
        std::memchr(start, 0, kRecordSize - static_cast<std::size_t>(position - 1)));
    if (end == nullptr) {
        throw RunTimeError("a record field without its NUL byte");
    }
    return {reinterpret_cast<const char*>(start), static_cast<std::size_t>(end - start)};
}

std::int16_t SecLevel(const UserRecord& record) {
    return static_cast<std::int16_t>(WordAt(record, kSecLevelPos));
}

std::string SecText(std::int16_t level) {
    return std::to_string(level);
}

bool IsOut(const UserRecord& record) {
    return WordAt(record, kOutFlagPos) != 0;
}

bool IsDel(const UserRecord& record) {
    return WordAt(record, kDelFlagPos) != 0;
}

}  // namespace quivex
