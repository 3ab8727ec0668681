// The door's own command line: --help and --version answer on standard output and exit 0,
// without a session, even into a pipe and in a folder that is no board's.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/support/users_tool.h"

namespace quivex::testing {
namespace {

struct Asked {
    const char* argument;
    std::string pattern;  // of the whole output
};

class E2eDoorCommandLine : public UsersToolTest, public ::testing::WithParamInterface<Asked> {};

TEST_P(E2eDoorCommandLine, AnswersAndExits0WithoutASession) {
    const ToolRun run = Shell("cd '" + folder.Folder().string() + "' && '" + QUIVEX_BINARY + "' " +
                              GetParam().argument + " 2>&1 </dev/null");

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(std::regex_match(run.output, std::regex(GetParam().pattern))) << run.output;
    EXPECT_EQ(run.output.find("QUIVEX.CFG, Configuration file"), std::string::npos)
        << "no session was started";
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << "no colour into a pipe";
    EXPECT_TRUE(std::filesystem::is_empty(folder.Folder()));
}

const std::string kVersion = R"(quivex \d+\.\d+\.\d+ \(commit ([0-9a-f]{12}|unknown)\)\n)";
const std::string kHelp = R"(Usage: quivex \[/L\]\n(.|\n)*quivex\(1\)\.\n)";

INSTANTIATE_TEST_SUITE_P(, E2eDoorCommandLine,
                         ::testing::Values(Asked{"--version", kVersion}, Asked{"-V", kVersion},
                                           Asked{"--help", kHelp}, Asked{"-h", kHelp}),
                         [](const auto& param) {
                             return std::string(param.param.argument[1] == '-' ? "Long" : "Short") +
                                    (param.param.pattern == kVersion ? "Version" : "Help");
                         });

}  // namespace
}  // namespace quivex::testing
