/*
 * Checks how a file name is turned into a kind of drop file, and that the names of the search
 * order give each kind once. Both tests go through DropFileKindOf, so the search order passes only
 * if its names are ones that function knows.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

#include "session/drop_file_kind.h"

namespace quivex {
namespace {

struct NameCase {
    const char* name;
    // nullopt for a name of no known kind.
    std::optional<DropFileKind> kind;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.name);
}

class DropFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DropFileNameTest, GivesTheKind) {
    EXPECT_EQ(DropFileKindOf(GetParam().name), GetParam().kind);
}

// The kind is told by the last part of the path alone, split at either slash, whatever its case:
// DOOR.SYS/CHAIN comes down to CHAIN, and a path ending in a slash leaves nothing. DORINFO is
// followed by one letter or digit or by two hex digits, so 1F is taken, while 1G, 100 and an empty
// place are not.
INSTANTIATE_TEST_SUITE_P(
    Names, DropFileNameTest,
    ::testing::Values(
        NameCase{"TRIBBS.SYS", DropFileKind::kTribbsSys},
        NameCase{"tribbs.sys", DropFileKind::kTribbsSys},
        NameCase{"DOOR32.SYS", DropFileKind::kDoor32Sys},
        NameCase{"door32.sys", DropFileKind::kDoor32Sys},
        NameCase{"DOOR.SYS", DropFileKind::kDoorSys}, NameCase{"Door.Sys", DropFileKind::kDoorSys},
        NameCase{"DORINFO1.DEF", DropFileKind::kDorinfoDef},
        NameCase{"dorinfo1.def", DropFileKind::kDorinfoDef},
        NameCase{"Dorinfo1.Def", DropFileKind::kDorinfoDef},
        NameCase{"DORINFO0.DEF", DropFileKind::kDorinfoDef},   // node 10
        NameCase{"DORINFOA.DEF", DropFileKind::kDorinfoDef},   // node 10 in hex
        NameCase{"dorinfob.def", DropFileKind::kDorinfoDef},   // node 12, or 11
        NameCase{"DORINFOZ.DEF", DropFileKind::kDorinfoDef},   // node 36
        NameCase{"DORINFO1F.DEF", DropFileKind::kDorinfoDef},  // node 31 in hex
        NameCase{"CHAIN.TXT", DropFileKind::kChainTxt},
        NameCase{"Chain.Txt", DropFileKind::kChainTxt},
        NameCase{"/home/bbs/node3/door32.sys", DropFileKind::kDoor32Sys},
        NameCase{"C:\\BBS\\DROP\\TRIBBS.SYS", DropFileKind::kTribbsSys},
        NameCase{"DORINFO.DEF", std::nullopt}, NameCase{"DORINFO1G.DEF", std::nullopt},
        NameCase{"DORINFO100.DEF", std::nullopt}, NameCase{"DORINFO-.DEF", std::nullopt},
        NameCase{"DORINFO1.DEFX", std::nullopt}, NameCase{"DOOR32.SYS.BAK", std::nullopt},
        NameCase{"XDOOR.SYS", std::nullopt}, NameCase{"DOOR.SY", std::nullopt},
        NameCase{"/home/bbs/DOOR.SYS/", std::nullopt}, NameCase{"DOOR.SYS/CHAIN", std::nullopt},
        NameCase{"", std::nullopt}));

// The order a drop directory is searched in: every kind once, TRIBBS.SYS first.
TEST(DropFileSearchTest, LooksForEveryKindOnceInTheBoardsOrder) {
    // Optional, so that a name DropFileKindOf doesn't know would show up in the comparison as
    // nullopt.
    std::vector<std::optional<DropFileKind>> kinds;
    for (const std::string_view name : kDropFileSearchOrder) {
        kinds.push_back(DropFileKindOf(name));
    }
    EXPECT_EQ(kinds, (std::vector<std::optional<DropFileKind>>{
                         DropFileKind::kTribbsSys, DropFileKind::kDoor32Sys, DropFileKind::kDoorSys,
                         DropFileKind::kDorinfoDef, DropFileKind::kChainTxt}));
}

}  // namespace
}  // namespace quivex
