#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records/user_record.h"
#include "session/door.h"
#include "session/session.h"
#include "tests/support/fake_platform.h"

namespace quivex::testing {

// The early stop of a session with no drop file to be found.
inline constexpr char kNoDropFile[] =
    "I can't find TRIBBS.SYS, DOOR32.SYS, DOOR.SYS, DORINFO1.DEF or CHAIN.TXT!";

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

// Lines joined with carriage return + line feed, each line ended.
inline std::string DosLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// A drop file of 18 lines for a caller with the given values.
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

inline std::vector<std::string> DropFileLines(const DropFileValues& v) {
    return {"1",    "JOHN CALLER", "PASSWORD", v.securityLevel, "N",
            v.ansi, v.minutesLeft, "555-1234", "DALLAS",        "01-01-26",
            "X",    v.commPort,    v.baudRate, v.connectRate,   v.flow,
            "X",    v.boardName,   "X"};
}

inline std::string DropFileText(const DropFileValues& v) {
    return DosLines(DropFileLines(v));
}

// The whole door run in-process on fakes: a board in C:\BBS with its drop file in C:\BBS\DROP.
class DoorTest : public ::testing::Test {
protected:
    platform::fake::FakePlatform fake;

    void SetUp() override {
        fake.files.AddFolder("C:\\BBS\\MWORK");
        fake.files.AddFolder("C:\\BBS\\DROP");
    }

    void WriteConfig(const std::vector<std::string>& fields) {
        fake.files.AddFile("QUIVEX.CFG", DosLines(fields));
    }
    // Main and drop folders, security-search level 100, no port group, default colours.
    void WriteStandardConfig() { WriteConfig({"C:\\BBS", "C:\\BBS\\DROP", "100"}); }
    void WriteDropFile(const DropFileValues& values = {}) {
        fake.files.AddFile("C:\\BBS\\DROP\\TRIBBS.SYS", DropFileText(values));
    }
    void WriteUsers(const std::vector<TestUser>& users) {
        fake.files.AddFile("C:\\BBS\\MWORK\\USERS.DAT", UsersFileBytes(users));
    }
    int Run(std::string_view commandTail = "") { return RunOn(fake.platform, commandTail); }
    int RunOn(platform::Platform& host, std::string_view commandTail) {
        session = std::make_unique<Session>(host);
        return RunDoor(commandTail, *session);
    }
    int RunLocal() { return Run("/L"); }
    // The settings and state of the last run's session.
    const SessionInfo& Info() const { return session->info; }

    std::unique_ptr<Session> session;

    // The screen rows 1..25 that hold text, in order.
    std::vector<std::string> ScreenRows() const {
        std::vector<std::string> rows;
        for (int row = 1; row <= platform::fake::FakeConsole::kRows; ++row) {
            rows.push_back(fake.console.RowText(row));
        }
        while (!rows.empty() && rows.back().empty()) {
            rows.pop_back();
        }
        return rows;
    }
};

}  // namespace quivex::testing
