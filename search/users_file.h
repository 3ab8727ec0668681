#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/file_services.h"
#include "records/user_record.h"

namespace quivex {

inline constexpr char kUsersFileName[] = "MWORK\\USERS.DAT";

// Room for a block of the file's records: each walk of the file has its own.
using RecordBlock = std::vector<UserRecord>;

// The board's users file, open for reading from start-up to the session's end.
class UsersFile {
public:
    // Opens mainDir + "MWORK\USERS.DAT" for reading (creating it empty when missing) and counts
    // its records once.
    void OpenUsersFile(platform::FileServices& files, const std::string& mainDir);
    void CloseUsersFile();
    std::int32_t RecordCount() const { return recordCount_; }
    // Record n, 1 <= n <= RecordCount(), as it is in the file now, or nullptr when the file has
    // been cut short under the door and no longer holds it; valid until the next read.
    const UserRecord* ReadRecord(std::int32_t n);
    // The file and the record, for the reason of a failure.
    std::string Where(std::int32_t n) const;

    // Records from first to last at most, read into `into` at once: those from first on that the
    // file holds now. last - first + 1 is kRecordsPerBlock at most.
    std::span<const UserRecord> ReadRecords(RecordBlock& into, std::int32_t first,
                                            std::int32_t last);
    // Room for a walk of the file on the session's thread: the block ReadRecord keeps, which it
    // then reads afresh.
    RecordBlock& WalkRoom();

    // The walk from the end is read a block at a time, so a search costs a read call per block
    // rather than per record. 256 KiB stays in the processor's cache while it is matched, and is
    // large enough that the calls cost next to nothing beside the copying of the bytes.
    static constexpr std::int32_t kRecordsPerBlock = 1024;

private:
    void LoadBlockEndingAt(std::int32_t n);

    std::unique_ptr<platform::InputFile> file_;
    std::string path_;
    std::int32_t recordCount_ = 0;
    RecordBlock block_;
    std::int32_t blockFirst_ = 0;  // record number held at the start of the block; 0 when empty
    std::int32_t blockHeld_ = 0;   // records of the block the file still had
    std::int32_t lastRequested_ = 0;
};

}  // namespace quivex
