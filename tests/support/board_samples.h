#pragma once

// The board samples in tests/boards: the drop files and user bases as each board writes them,
// one folder per board (a subfolder where the board writes a file another way too). The reader
// tests, the board tests and the fuzzers' seeds all read them there.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quivex::testing {

// The sample's path, given relative to the samples folder ("wwiv/door32.sys").
std::filesystem::path BoardSamplePath(std::string_view sample);
// The sample's bytes; std::runtime_error when it cannot be read.
std::string BoardSample(std::string_view sample);

// A file's lines, each with the line end the board gave it (the last perhaps with none).
using SampleLines = std::vector<std::string>;
SampleLines LinesOf(std::string_view text);
// The lines with line `line` (counted from 1) holding `text` before its own line end.
SampleLines WithLine(SampleLines lines, int line, std::string_view text);
// A line without its line end.
std::string_view LineText(std::string_view line);
// The lines as the file's bytes.
std::string TextOf(const SampleLines& lines);

}  // namespace quivex::testing
