#pragma once

// A user base of any bytes read by one importer: it either refuses the file with a UserBaseError
// or gives users whose records, made as the tool makes them, read back as the users were given.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "records/user_record.h"
#include "tests/support/scratch_folder.h"
#include "text/run_time_error.h"
#include "tools/board_import.h"
#include "tools/import/user_base_kind.h"
#include "tools/users_file_shape.h"
#include "tools/users_record.h"

namespace quivex::fuzz {

namespace fs = std::filesystem;

// A folder of this process's own for the source files, made once and gone at exit.
inline const fs::path& SourceFolder() {
    static const testing::ScratchFolder folder("quivex-fuzz");
    return folder.Path();
}

inline fs::path WrittenSource(std::string_view fileName, std::string_view bytes) {
    const fs::path path = SourceFolder() / fileName;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Require(static_cast<bool>(out));
    return path;
}

// MM-DD-YY with a month and a day that a calendar has, or empty.
inline bool IsCallDate(std::string_view text) {
    if (text.empty()) {
        return true;
    }
    auto digits = [text](std::size_t at) {
        const char a = text[at];
        const char b = text[at + 1];
        return a >= '0' && a <= '9' && b >= '0' && b <= '9' ? (a - '0') * 10 + (b - '0') : -1;
    };
    return text.size() == 8 && text[2] == '-' && text[5] == '-' && digits(0) >= 1 &&
           digits(0) <= 12 && digits(3) >= 1 && digits(3) <= 31 && digits(6) >= 0;
}

// The text as the record's field reads it back: cut to its room, ended by its first NUL.
inline std::string_view AsListed(std::string_view text, std::size_t room) {
    text = text.substr(0, std::min(text.size(), room));
    return text.substr(0, text.find('\0'));
}

inline void CheckRecordOf(const import::BoardUser& user) {
    const UserFields values = tools::RecordValuesOf(user);
    const std::string bytes = tools::RecordBytes(values, tools::LongText::kCut);
    Require(bytes.size() == kRecordSize);
    UserRecord record;
    std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
    for (const tools::TextColumn& column : tools::kTextColumns) {
        Require(FieldText(record, column.position) == AsListed(values.*column.text, column.Room()));
    }
    Require(SecLevel(record) == static_cast<std::int16_t>(user.level));
    Require(IsOut(record) == user.out && !IsDel(record));
}

// A users file of 256-byte records is never read as a board's user base.
inline void CheckImport(import::UserBaseKind kind, std::string_view fileName,
                        std::string_view bytes) {
    import::UserBase base;
    try {
        base = tools::ReadBoardUsers(kind, WrittenSource(fileName, bytes));
    } catch (const import::UserBaseError&) {
        return;
    }
    Require(!tools::IsUsersFile(bytes, bytes.size()));
    for (const import::BoardUser& user : base.users) {
        Require(IsCallDate(user.lastCall));
        CheckRecordOf(user);
    }
}

}  // namespace quivex::fuzz
