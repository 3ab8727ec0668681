#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/user_record.h"

// The files of a board as tests and benchmarks write them: users files, DOS text, TRIBBS.SYS.
namespace quivex::testing {

// The fields of one user, as a test writes them: a user who called and may search by level.
struct TestUser {
    std::string name{};
    std::string alias{};
    std::string city{};
    std::string lastCall = "12-01-26";
    std::int16_t level = 10;
    std::uint16_t outFlag = 0;
    std::uint16_t delFlag = 0;
};

// A 256-byte record with every text NUL-terminated in its place.
inline std::string RecordBytes(const TestUser& user) {
    const UserRecord record = MakeUserRecord(
        {user.name, user.alias, user.city, user.lastCall, user.level, user.outFlag, user.delFlag});
    return {reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size()};
}

inline std::string UsersFileBytes(const std::vector<TestUser>& users) {
    std::string bytes;
    for (const TestUser& user : users) {
        bytes += RecordBytes(user);
    }
    return bytes;
}

// 23 numbered users, CALLER n with HANDLE n from CITY n, all but the tenth (level -7) of a level
// of 0 or more: "#0+" lists 22 of them, a page and one line.
inline std::vector<TestUser> TwentyThreeCallers() {
    std::vector<TestUser> users;
    for (int i = 1; i <= 23; ++i) {
        const std::string number = std::to_string(i);
        users.push_back({"CALLER " + number, "HANDLE " + number, "CITY " + number, "02-03-26",
                         static_cast<std::int16_t>(i == 10 ? -7 : 100 + i)});
    }
    return users;
}

// Lines joined with carriage return + line feed, each line ended.
inline std::string DosLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// What a TRIBBS.SYS says of its caller, line by line as the file holds it.
struct DropFileValues {
    std::string securityLevel = "50";
    std::string ansi = "Y";
    std::string minutesLeft = "60";
    std::string commPort = "1";
    std::string baudRate = "38400";
    std::string connectRate = "0";
    std::string flow = "Y";
    std::string boardName = "Test Board";
};

// The 18 lines of a TRIBBS.SYS for a caller with the given values; the lines the door does not
// read hold fixed texts.
inline std::vector<std::string> DropFileLines(const DropFileValues& v) {
    return {"1",    "JOHN CALLER", "PASSWORD", v.securityLevel, "N",
            v.ansi, v.minutesLeft, "555-1234", "DALLAS",        "01-01-26",
            "X",    v.commPort,    v.baudRate, v.connectRate,   v.flow,
            "X",    v.boardName,   "X"};
}

// Those lines as the file's bytes, each ended with CR LF.
inline std::string DropFileText(const DropFileValues& values) {
    return DosLines(DropFileLines(values));
}

}  // namespace quivex::testing
