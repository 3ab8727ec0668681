// The sysop's users-file tool: building a users file from a list, and listing one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/users_tool.h"

namespace quivex::testing {
namespace {

// The std::string constructor repeats a single char only, and "é" is two bytes in UTF-8, so the
// text is appended instead.
std::string Repeated(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) {
        repeated += text;
    }
    return repeated;
}

// Bytes placed at a position of a record, both counted from 1.
struct Placed {
    int record;
    int position;
    std::string bytes;
};

TEST_F(UsersToolTest, BuildPlacesEveryFieldAtItsPositionAndZeroesTheRest) {
    // The comment and the blank line must take up no record. The second user's line ends in CR LF;
    // the third stops after the last call, which leaves its level and flags zero; the fourth has
    // an empty alias and city, and a last call of 23 "é", which is 46 bytes in UTF-8 but 23 in
    // code page 437.
    folder.WriteFile("users.txt",
                     "# a comment, then a blank line\n"
                     "\n"
                     "Jon Smith|Smitty|Dallas, TX|03-13-94|300|1|n\n"
                     "Greta Müller|Gretel|Zürich|12-01-93|-2|no|Y\r\n"
                     "Rosa Núñez|é|Łódź|y\n"  // Ł and ź are not in code page 437

                     "NameOfExactlyFortySixBytes....................|||" +
                         Repeated("é", 23) + "\n");
    const ToolRun run = Tool("build users.txt USERS.DAT");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // A literal is split where the letter after a \x escape is itself a hex digit, as the "e"
    // after \xA4, since the escape would take it in. The first user's texts bring their NUL by an
    // explicit length; the others leave it to the zeros underneath.
    const std::vector<Placed> expected = {
        {1, 1, std::string("Jon Smith\0", 10)},
        {1, 48, std::string("Dallas, TX\0", 11)},
        {1, 110, std::string("03-13-94\0", 9)},
        {1, 134, "\x2C\x01"},  // 300, low byte first
        {1, 148, "\x01"},      // out
        {1, 201, std::string("Smitty\0", 7)},
        {2, 1, "Greta M\x81ller"},
        {2, 48, "Z\x81rich"},
        {2, 110, "12-01-93"},
        {2, 134, "\xFE\xFF"},  // -2
        {2, 150, "\x01"},      // deleted
        {2, 201, "Gretel"},
        {3, 1,
         "Rosa N\xA3\xA4"
         "ez"},
        {3, 48,
         "L\xA2"
         "dz"},
        {3, 110, "y"},
        {3, 201, "\x82"},
        {4, 1, "NameOfExactlyFortySixBytes...................."},
        {4, 110, std::string(23, '\x82')},
    };
    // Comparing the whole file with a background of zeros makes a stray byte between two fields
    // fail the test, and a missing or extra record too.
    std::string records(4 * kRecordSize, '\0');
    for (const Placed& piece : expected) {
        // Record 2, position 48 is offset 1 * kRecordSize + 47.
        const auto offset = static_cast<std::size_t>(piece.record - 1) * kRecordSize +
                            static_cast<std::size_t>(piece.position - 1);
        records.replace(offset, piece.bytes.size(), piece.bytes);
    }
    EXPECT_EQ(Contents("USERS.DAT"), records);
}

struct RefusedLine {
    std::string line;
    std::string why;  // part of the message
};

class UsersToolRefusal : public UsersToolTest, public ::testing::WithParamInterface<RefusedLine> {};

TEST_P(UsersToolRefusal, NamesTheLineAndLeavesTheUsersFileAlone) {
    folder.WriteFile("users.txt",
                     "Jon Smith|Smitty|Dallas, TX|03-13-94\n" + GetParam().line + "\n");
    folder.WriteFile("USERS.DAT", "as it was");
    const ToolRun run = Tool("build users.txt USERS.DAT");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("users.txt:2:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(GetParam().why), std::string::npos) << run.output;
    EXPECT_EQ(Contents("USERS.DAT"), "as it was");
}

INSTANTIATE_TEST_SUITE_P(
    BadLines, UsersToolRefusal,
    ::testing::Values(RefusedLine{std::string(47, 'n') + "|a|c|d", "name"},
                      RefusedLine{"n|" + std::string(56, 'a') + "|c|d", "alias"},
                      RefusedLine{"n|a|" + std::string(62, 'c') + "|d", "city"},
                      RefusedLine{"n|a|c|" + std::string(24, 'd'), "last call"},
                      // Room is counted in code page 437 bytes: one for each é.
                      RefusedLine{"n|a|c|" + Repeated("é", 24), "last call"},
                      RefusedLine{"n|a|c|d|32768", "level"}, RefusedLine{"n|a|c|d|ten", "level"},
                      RefusedLine{"n|a|c|d|10|maybe", "out"},
                      RefusedLine{"n|a|c|d|10|0|2", "deleted"},
                      RefusedLine{"Price in €|a|c|d", "€"}, RefusedLine{"n|a|c", "expected"},
                      RefusedLine{"n|a|c|d|1|0|0|extra", "expected"}));

TEST_F(UsersToolTest, TheDemoBoardBuildsAndItsListBuildsTheSameFileAgain) {
    const std::string demoList = std::string(QUIVEX_SOURCE_DIR) + "/demo/users.txt";
    const ToolRun built = Tool("build '" + demoList + "' USERS.DAT");
    ASSERT_EQ(built.exitCode, 0) << built.output;
    EXPECT_GE(Contents("USERS.DAT").size(), 35 * kRecordSize);

    const ToolRun listed = Tool("list USERS.DAT");
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    // The listing goes back in just as it was printed, so whatever it holds besides users must be
    // something that build skips.
    folder.WriteFile("listed.txt", listed.output);
    const ToolRun rebuilt = Tool("build listed.txt AGAIN.DAT");
    ASSERT_EQ(rebuilt.exitCode, 0) << rebuilt.output;
    EXPECT_EQ(Contents("AGAIN.DAT"), Contents("USERS.DAT"));
}

TEST_F(UsersToolTest, ListShowsRecordsItCannotDelimitAndAPartialRecord) {
    // A name, then no NUL from the city on.
    std::string record(kRecordSize, 'x');
    // Four bytes replace four, so the record keeps its length and "tail" is all that is left over
    // after it.
    record.replace(0, 4, std::string("Ann\0", 4));
    folder.WriteFile("USERS.DAT", record + "tail");
    const ToolRun run = Tool("list USERS.DAT");
    EXPECT_EQ(run.exitCode, 1);
    // The fields come out behind "# ", which starts a comment in a list, so a build from this
    // output would skip the damaged record.
    EXPECT_NE(run.output.find("# 1: no NUL byte ends the alias, city, last call\n# Ann|"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("4 bytes after record 1"), std::string::npos) << run.output;
}

struct Invocation {
    std::string arguments;
    int exitCode;
    std::string says;  // part of what it prints
};

class UsersToolInvocation : public UsersToolTest,
                            public ::testing::WithParamInterface<Invocation> {};

TEST_P(UsersToolInvocation, ExitsWithItsCode) {
    const ToolRun run = Tool(GetParam().arguments);
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.output;
    EXPECT_NE(run.output.find(GetParam().says), std::string::npos) << run.output;
    // Exit code 1 is for a command line that was understood but whose file could not be read, and
    // there the usage is not asked for.
    if (run.exitCode == 2) {
        EXPECT_NE(run.errors.find("Usage:"), std::string::npos) << run.errors;
    }
}

// A command line the tool does not take names what is wrong with it and exits 2.
INSTANTIATE_TEST_SUITE_P(
    Arguments, UsersToolInvocation,
    ::testing::Values(Invocation{"--help", 0, "Usage:"}, Invocation{"-h", 0, "check  tells"},
                      Invocation{"--version", 0, "quivex-users 1."},
                      Invocation{"-V", 0, " (commit "}, Invocation{"", 2, "no command"},
                      Invocation{"make users.txt", 2, "unknown command \"make\""},
                      Invocation{"build users.txt", 2, "build takes LIST USERS.DAT"},
                      Invocation{"import foo a b", 2, "\"foo\" is no kind of user base"},
                      Invocation{"import wwiv a", 2, "import takes KIND SOURCE USERS.DAT"},
                      Invocation{"check now", 2, "check takes nothing"},
                      Invocation{"list NOSUCH.DAT", 1, "cannot read"},
                      Invocation{"build NOSUCH.TXT USERS.DAT", 1, "cannot read"}));

}  // namespace
}  // namespace quivex::testing
