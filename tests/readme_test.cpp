// README names folders, files and programs for a sysop to open and run: each is in the source
// tree, or is a program the build makes where README says it does.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/readme.h"

namespace quivex::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPlainBuild = "build/";         // README's own cmake -B build
constexpr std::string_view kTestBuild = "build/release/";  // where the test command builds
constexpr std::string_view kTestBuildLine = "run_suite build/release ";

const std::string kReadme = FileText(QUIVEX_SOURCE_DIR "/README.md");

// The words of README's code: its inline code and the lines of its code blocks, comments left
// out.
std::vector<std::string> CodeWords(std::string_view text) {
    std::vector<std::string> words;
    const auto addWords = [&words](std::string_view code) {
        std::istringstream in{std::string(code.substr(0, code.find(" #")))};
        for (std::string word; in >> word;) {
            words.push_back(word.substr(0, word.find_last_not_of(",.;:)") + 1));
        }
    };
    bool inBlock = false;
    std::string prose;
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("```")) {
            inBlock = !inBlock;
        } else if (inBlock) {
            addWords(line);
        } else {
            prose += line + "\n";
        }
    }
    // Inline code may run on over a line end.
    for (std::size_t open = prose.find('`'); open != std::string::npos;) {
        const std::size_t close = prose.find('`', open + 1);
        if (close == std::string::npos) {
            break;
        }
        addWords(std::string_view(prose).substr(open + 1, close - open - 1));
        open = prose.find('`', close + 1);
    }
    return words;
}

// The source tree's own top folders and files, as README's relative paths begin.
bool InTheSourceTree(std::string_view word) {
    const std::size_t slash = word.find('/');
    return slash != std::string_view::npos && slash > 0 &&
           fs::is_directory(fs::path(QUIVEX_SOURCE_DIR) / word.substr(0, slash)) &&
           !word.starts_with(kPlainBuild);
}

TEST(Readme, EveryPathInTheSourceTreeItNamesIsThere) {
    std::set<std::string> checked;
    for (const std::string& word : CodeWords(kReadme)) {
        if (InTheSourceTree(word) && checked.insert(word).second) {
            EXPECT_TRUE(fs::exists(fs::path(QUIVEX_SOURCE_DIR) / word)) << word;
        }
    }
    EXPECT_GT(checked.size(), 10u) << "README's paths were found";
}

// A build made as README says makes its programs at the top of the build folder; the test
// command's build, build/release, makes the benchmarks too.
TEST(Readme, EveryProgramItNamesInABuildIsWhereTheBuildMakesIt) {
    const std::string runTests = FileText(QUIVEX_SOURCE_DIR "/tools/run-tests.sh");
    const std::size_t testBuild = runTests.find(kTestBuildLine);
    ASSERT_NE(testBuild, std::string::npos) << "the test command builds in " << kTestBuild;
    const std::string testBuildLine =
        runTests.substr(testBuild, runTests.find('\n', testBuild) - testBuild);
    std::set<std::string> checked;
    for (const std::string& word : CodeWords(kReadme)) {
        if (!word.starts_with(kPlainBuild) || !checked.insert(word).second) {
            continue;
        }
        const bool inTestBuild = word.starts_with(kTestBuild);
        const std::string inBuild =
            word.substr(inTestBuild ? kTestBuild.size() : kPlainBuild.size());
        EXPECT_FALSE(inBuild.starts_with("bench/") && !inTestBuild)
            << word << ": only the test command's build makes the benchmarks";
        if (inBuild.starts_with("bench/")) {
            EXPECT_NE(testBuildLine.find("-DQUIVEX_BENCH=ON"), std::string::npos) << testBuildLine;
#ifndef QUIVEX_BENCH_BUILT
            continue;  // this build makes no benchmarks to look for
#endif
        }
        EXPECT_TRUE(fs::exists(fs::path(QUIVEX_BUILD_DIR) / inBuild)) << word;
    }
    EXPECT_GE(checked.size(), 3u) << "README's programs were found";
}

}  // namespace
}  // namespace quivex::testing
