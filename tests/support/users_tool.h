#pragma once

// The sysop's users-file tool, run as a program in a folder of its own.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/pty_harness.h"

namespace quivex::testing {

struct ToolRun {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
    std::string errors;  // stderr alone
};

class UsersToolTest : public ::testing::Test {
protected:
    TempBoard folder;
    TempBoard scratch;  // what the tool wrote to stderr, out of the folder's way

    std::filesystem::path PathOf(const std::string& name) const { return folder.Folder() / name; }

    // The tool with the arguments (and variables before it, as "TZ=..."), run in the folder.
    ToolRun Tool(const std::string& arguments, const std::string& environment = "") const {
        const std::string errors = (scratch.Folder() / "stderr").string();
        ToolRun run = Shell("cd '" + folder.Folder().string() + "' && " + environment + " '" +
                            QUIVEX_USERS_TOOL + "' " + arguments + " 2>'" + errors + "'");
        run.errors = ContentsOf(errors);
        run.output += run.errors;
        return run;
    }

    // A shell command: its exit code and standard output.
    static ToolRun Shell(const std::string& command) {
        ToolRun run;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) {
            ADD_FAILURE() << "cannot start " << command;
            return run;
        }
        std::array<char, 4096> chunk{};
        for (std::size_t got; (got = fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) {
            run.output.append(chunk.data(), got);
        }
        const int status = pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

    static std::string ContentsOf(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    std::string Contents(const std::string& name) const { return ContentsOf(PathOf(name)); }
};

}  // namespace quivex::testing
