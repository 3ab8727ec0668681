/*
 * Loads sample files as raw bytes and edits them by line: LinesOf splits the bytes, WithLine swaps
 * the text of one line and TextOf joins the lines again. Line ends travel with their lines, so
 * untouched lines come back byte for byte.
 */
#include "tests/support/board_samples.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quivex::testing {

std::filesystem::path BoardSamplePath(std::string_view sample) {
    return std::filesystem::path(QUIVEX_BOARD_SAMPLES) / sample;
}

std::string BoardSample(std::string_view sample) {
    std::ifstream in(BoardSamplePath(sample), std::ios::binary);
    if (!in) {
        throw std::runtime_error("no board sample " + BoardSamplePath(sample).string());
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

SampleLines LinesOf(std::string_view text) {
    SampleLines lines;
    while (!text.empty()) {
        // The LF stays with its line: "A\r\nB" gives "A\r\n" and "B", and a closing LF adds no
        // empty line.
        const std::size_t end = text.find('\n');
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        lines.emplace_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

std::string_view LineText(std::string_view line) {
    if (line.ends_with('\n')) {
        line.remove_suffix(1);
    }
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return line;
}

SampleLines WithLine(SampleLines lines, int line, std::string_view text) {
    std::string& old = lines.at(static_cast<std::size_t>(line - 1));
    old = std::string(text) + old.substr(LineText(old).size());
    return lines;
}

std::string TextOf(const SampleLines& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
    }
    return text;
}

}  // namespace quivex::testing
