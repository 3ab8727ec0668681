#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "session/door.h"
#include "session/session.h"
#include "tests/support/board_files.h"
#include "tests/support/fake_platform.h"

namespace quivex::testing {

// The early stop of a session with no drop file to be found.
inline constexpr char kNoDropFile[] =
    "I can't find TRIBBS.SYS, DOOR32.SYS, DOOR.SYS, DORINFO1.DEF or CHAIN.TXT!";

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
