#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/door_fixture.h"

// QUIVEX_CHARSET through the whole door: what the caller is sent of a record with a PC letter,
// and whether the caller's terminal is asked.

namespace quivex::testing {
namespace {

constexpr char kProbe[] = "\xe2\x96\x91\x1b[6n";

struct CharsetCase {
    const char* label;
    std::optional<std::string> setting;
    std::string ansi;                   // line 6 of the drop file
    std::optional<std::string> answer;  // the terminal's cursor report, if it gives one
    bool asked;                         // the probe went out
    bool utf8;                          // the record's letter reached the caller as UTF-8
};

void PrintTo(const CharsetCase& c, std::ostream* os) {
    *os << c.label;
}

class CharsetDoorTest : public DoorTest, public ::testing::WithParamInterface<CharsetCase> {};

TEST_P(CharsetDoorTest, TheRecordsLettersReachTheCallerInTheCharsetSet) {
    const CharsetCase& c = GetParam();
    if (c.setting) {
        fake.environment.variables["QUIVEX_CHARSET"] = *c.setting;
    }
    WriteStandardConfig();
    DropFileValues drop;
    drop.ansi = c.ansi;
    WriteDropFile(drop);
    WriteUsers({{.name = "Z\x81RICH ZOE", .alias = "ZOE", .city = "BERN"}});
    const double start = fake.clock.Seconds();
    if (c.answer) {
        fake.line.CallerTypes(*c.answer, start + 0.2);
    }
    fake.line.CallerTypes("$zoe\rq\r", start + 2);
    EXPECT_EQ(Run(), 0);
    const std::string& sent = fake.line.sent;
    EXPECT_EQ(sent.find(kProbe) != std::string::npos, c.asked) << sent;
    EXPECT_EQ(sent.find("Z\xc3\xbcRICH ZOE") != std::string::npos, c.utf8) << sent;
    EXPECT_EQ(sent.find("Z\x81RICH ZOE") != std::string::npos, !c.utf8) << sent;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, CharsetDoorTest,
    ::testing::Values(
        CharsetCase{"NoSettingIsCodePage437", std::nullopt, "Y", std::nullopt, false, false},
        CharsetCase{"Cp437", "cp437", "Y", std::nullopt, false, false},
        CharsetCase{"Utf8", "utf-8", "Y", std::nullopt, false, true},
        CharsetCase{"Utf8ForAPlainCaller", "UTF-8", "N", std::nullopt, false, true},
        CharsetCase{"AutoAnsweredFromColumn2", "auto", "Y", "\x1b[2;2R", true, true},
        CharsetCase{"AutoAnsweredFromColumn4", "auto", "Y", "\x1b[2;4R", true, false},
        CharsetCase{"AutoUnanswered", "auto", "Y", std::nullopt, true, false},
        CharsetCase{"AutoNeverAsksAPlainCaller", "auto", "N", "\x1b[2;2R", false, false},
        CharsetCase{"UnknownIsCodePage437", "latin1", "Y", std::nullopt, false, false}),
    [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace quivex::testing
