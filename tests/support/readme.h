#pragma once

// README.md as the tests read it: its text, and the code blocks a sysop copies from it.

#include <cstddef>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quivex::testing {

inline std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of the first fenced code block after `marker`, without its fences; throws when there
// is none.
inline std::string CodeBlockAfter(std::string_view text, std::string_view marker) {
    const std::size_t at = text.find(marker);
    const std::size_t fence = at == std::string_view::npos ? at : text.find("\n```", at);
    const std::size_t start = fence == std::string_view::npos ? fence : text.find('\n', fence + 1);
    const std::size_t end = start == std::string_view::npos ? start : text.find("\n```", start);
    if (end == std::string_view::npos) {
        throw std::runtime_error("no code block after " + std::string(marker));
    }
    return std::string(text.substr(start + 1, end - start));
}

// The text with every `from` replaced by `to`.
inline std::string ReplacedAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace quivex::testing
