#include "log/session_log.h"

#include <algorithm>
#include <cmath>

#include "text/cp437.h"

namespace quivex {
namespace {

bool IsControl(unsigned char byte) {
    return byte < 32 || byte == 127;
}

std::string HexEscape(unsigned char byte) {
    constexpr char kDigits[] = "0123456789abcdef";
    return {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 15]};
}

// The byte as the sysop's terminal may take it: a control byte as an escape, a byte over 127 as
// its code page 437 glyph in UTF-8, so that no C1 control (0x80-0x9F) is ever written.
void AppendShown(std::string& shown, unsigned char byte) {
    if (IsControl(byte)) {
        shown += HexEscape(byte);
    } else {
        shown += kCp437Glyphs[byte];
    }
}

// What was cut off a text, counted after it.
std::string WithCount(std::string shown, std::size_t cutOff) {
    return cutOff == 0 ? shown : shown + " ... " + std::to_string(cutOff) + " more bytes";
}

}  // namespace

std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += {'\\', c};
        } else {
            AppendShown(quoted, static_cast<unsigned char>(c));
        }
    }
    return quoted + '"';
}

std::string_view CallerTexts::Take(std::string_view text) {
    const std::size_t kept = std::min(text.size(), room_);
    room_ -= kept;
    return text.substr(0, kept);
}

std::string CallerTexts::Quote(std::string_view text) {
    const std::string_view kept = Take(text);
    return WithCount(Quoted(kept), text.size() - kept.size());
}

std::string CallerTexts::Show(std::string_view text) {
    const std::string_view kept = Take(text);
    std::string shown;
    for (const char c : kept) {
        AppendShown(shown, static_cast<unsigned char>(c));
    }
    return WithCount(shown, text.size() - kept.size());
}

// The path and the line are the door's own texts; the rest the drop file's.
void SessionLog::Start(const SessionStart& start) {
    CallerTexts texts;
    const std::string from =
        start.dropFile.empty() ? "local" : Quoted(start.dropFile) + " (" + start.kind + ")";
    // One after the other: the room goes to the texts in the line's order.
    if (!start.node.empty()) {
        node_ = texts.Show(start.node);
    }
    const std::string name = texts.Quote(start.name);
    const std::string alias = texts.Quote(start.alias);
    Write("start " + from + " name " + name + " alias " + alias + " level " +
          std::to_string(start.level) + " time left " + std::to_string(start.minutesLeft) +
          " min ansi " + (start.ansi ? "yes" : "no") + " line " + Quoted(start.line));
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
    Write("search " + CallerTexts().Quote(query) + " read " + std::to_string(recordsRead) +
          " listed " + std::to_string(usersListed) + " in " +
          std::to_string(std::lround(milliseconds)) + " ms" +
          (cutShort.empty() ? "" : ", cut short " + std::string(cutShort)));
}

void SessionLog::PauseAnswer(std::string_view answer) {
    Write("pause answered " + CallerTexts().Quote(answer));
}

void SessionLog::End(std::string_view how) {
    Write("end " + CallerTexts().Show(how));
}

void SessionLog::Write(const std::string& line) {
    if (log_) {
        log_->Append("node " + node_ + " " + line);
    }
}

}  // namespace quivex
