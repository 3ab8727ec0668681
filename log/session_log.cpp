#include "log/session_log.h"

#include <cmath>

namespace quivex {
namespace {

bool IsControl(unsigned char byte) {
    return byte < 32 || byte == 127;
}

std::string HexEscape(unsigned char byte) {
    constexpr char kDigits[] = "0123456789abcdef";
    return {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 15]};
}

}  // namespace

std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsControl(byte)) {
            quoted += HexEscape(byte);
        } else if (c == '"' || c == '\\') {
            quoted += {'\\', c};
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

void SessionLog::Start(const SessionStart& start) {
    const std::string from =
        start.dropFile.empty() ? "local" : Quoted(start.dropFile) + " (" + start.kind + ")";
    Write("start " + from + " node " + Quoted(start.node) + " name " + Quoted(start.name) +
          " alias " + Quoted(start.alias) + " line " + Quoted(start.line));
}

void SessionLog::DropFileChoice(std::string_view taken,
                                const std::vector<std::string>& passedOver) {
    std::string line = "drop file " + Quoted(taken) + " taken; passed over";
    for (std::size_t i = 0; i < passedOver.size(); ++i) {
        line += (i == 0 ? " " : ", ") + Quoted(passedOver[i]);
    }
    Write(line);
}

void SessionLog::Search(std::string_view query, std::int32_t recordsRead, std::int32_t usersListed,
                        double milliseconds, std::string_view cutShort) {
    Write("search " + Quoted(query) + " read " + std::to_string(recordsRead) + " listed " +
          std::to_string(usersListed) + " in " + std::to_string(std::lround(milliseconds)) + " ms" +
          (cutShort.empty() ? "" : ", cut short " + std::string(cutShort)));
}

void SessionLog::PauseAnswer(std::string_view answer) {
    Write("pause answered " + Quoted(answer));
}

void SessionLog::End(std::string_view how) {
    Write("end " + std::string(how));
}

void SessionLog::Write(const std::string& line) {
    if (log_) {
        log_->Append(line);
    }
}

}  // namespace quivex
