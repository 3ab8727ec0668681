#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/pty_harness.h"
#include "tests/support/users_tool.h"

namespace quivex::testing {
namespace {

// What a sysop finds on the demo board, typing at the local keyboard what a new user would.
struct DemoSearch {
    const char* label;
    std::string typed;
    std::vector<std::string> firstNames;  // the names the listing begins with, in order
    std::vector<std::string> alsoNames;   // names listed further down
};
void PrintTo(const DemoSearch& search, std::ostream* out) {
    *out << search.label;
}

class E2eDemoSearch : public UsersToolTest, public ::testing::WithParamInterface<DemoSearch> {
protected:
    // The demo's users file built by the tool into the board's MWORK folder.
    void BuildDemoBoard() {
        std::filesystem::create_directories(PathOf("MWORK"));
        const std::string demoList = std::string(QUIVEX_SOURCE_DIR) + "/demo/users.txt";
        const ToolRun built = Tool("build '" + demoList + "' MWORK/USERS.DAT");
        ASSERT_EQ(built.exitCode, 0) << built.output;
        folder.WriteStandardConfig();
    }

    // The names in the listing of one search, as the sysop's screen shows them.
    std::vector<std::string> Listed(const std::string& typed) {
        PtySession session(PtySession::Launch{.folder = folder.Folder(), .args = {"/L"}});
        EXPECT_TRUE(session.WaitForRawKeyboard()) << session.Dump();
        session.Type(typed + "\r");
        std::vector<std::string> names;
        EXPECT_TRUE(session.WaitUntil([&names](const TerminalScreen& screen) {
            names.clear();
            bool listing = false;
            for (int row = 1; row < TerminalScreen::kRows; ++row) {
                const std::string text = screen.RowText(row);
                if (listing && text.rfind("Enter [", 0) == 0) {
                    return true;
                }
                if (listing) {
                    names.push_back(text.substr(0, text.find("  ")));
                }
                listing = listing || text == kColumnHeader;
            }
            return false;
        })) << session.Dump();
        session.Type("q\r");
        EXPECT_EQ(session.WaitForExit(), ExitStatus::Exited(0)) << session.Dump();
        return names;
    }
};

TEST_P(E2eDemoSearch, FindsTheUsersMeantBestFirst) {
    ASSERT_NO_FATAL_FAILURE(BuildDemoBoard());
    const DemoSearch& search = GetParam();
    const std::vector<std::string> names = Listed(search.typed);
    ASSERT_GE(names.size(), search.firstNames.size()) << ::testing::PrintToString(names);
    const std::vector<std::string> first(names.begin(),
                                         names.begin() + std::ssize(search.firstNames));
    EXPECT_EQ(first, search.firstNames) << ::testing::PrintToString(names);
    for (const std::string& name : search.alsoNames) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end())
            << name << " in " << ::testing::PrintToString(names);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Queries, E2eDemoSearch,
    ::testing::Values(
        // Every Smith, a Smyth one slip away and the Smithers who begin with it; the scan no
        // longer stops at the first whose key is the query's.
        DemoSearch{
            "Surname", "smith", {"Jon Smith"}, {"Delbert Smith", "Myrna Smyth", "Anna Smithers"}},
        DemoSearch{"SurnameOfAnotherSpelling", "smyth", {}, {"Myrna Smyth", "Carol Smythe"}},
        // The alias typed exactly comes first; Zed, whose key is Kitty's, is listed after it.
        DemoSearch{"ExactAlias", "$Kitty", {"Katharine Pembrooke"}, {"Zoë Kowalski"}},
        DemoSearch{"ExactFullName", "Kathryn Pembroke", {"Kathryn Pembroke"}, {}},
        DemoSearch{"FirstNameOfAnotherSpelling",
                   "katherine",
                   {},
                   {"Catherine Pembrook", "Katharine Pembrooke"}},
        DemoSearch{"SwappedLetters", "jhon", {}, {"John Pettybone", "Jon Pettibone", "Jon Smith"}},
        // A city with a letter left out lists everyone of that city.
        DemoSearch{"CityWithASlip", "@dalas", {}, {"Quinn Vexley", "Guest Account", "Jon Smith"}},
        // Accents are optional, both ways.
        DemoSearch{
            "WithoutTheAccent", "muller", {}, {"Greta Müller", "Otto Muller", "Hans Mueller"}},
        DemoSearch{"WithTheAccent", "Núñez", {}, {"Rosa Núñez", "Rosa Nunez"}},
        // A level of one digit, and levels compared as numbers.
        DemoSearch{"OneDigitLevel", "#0", {"Test User"}, {}},
        DemoSearch{"LevelWithALeadingZero", "#060", {}, {"Greta Müller", "Jutta Schmidt"}}),
    [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace quivex::testing
