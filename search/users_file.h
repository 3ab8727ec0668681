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
    // The records of the block that holds record n, up to n, which is last: as ReadRecord gives
    // them one by one, the records before n read along with it. Empty when the file no longer
    // holds n; valid until the next read.
    std::span<const UserRecord> RecordsUpTo(std::int32_t n);
    // The file and the record, for the reason of a failure.
    std::string Where(std::int32_t n) const;

private:
    void LoadBlockEndingAt(std::int32_t n);

    std::unique_ptr<platform::InputFile> file_;
    std::string path_;
    std::int32_t recordCount_ = 0;
    std::vector<UserRecord> block_;
    std::int32_t blockFirst_ = 0;  // record number held at the start of the block; 0 when empty
    std::int32_t blockHeld_ = 0;   // records of the block the file still had
    std::int32_t lastRequested_ = 0;
};

}  // namespace quivex
