#include "terminal/screens.h"

namespace quivex {
namespace {

constexpr char kAnsiLineErase[] = "\x1b[1A\x1b[78D\x1b[K";
// Terminals of the VT kind clear without homing the cursor; the sysop's screen homes it.
constexpr char kAnsiScreenClear[] = "\x1b[2J\x1b[H";
constexpr char kAnsiRubout[] = "\x1b[1D \x1b[1D";
constexpr char kPlainScreenClear[] = "\f";
constexpr char kPlainRubout[] = "<";
constexpr std::size_t kEraseWidth = 80;  // the whole row, as ESC[K blanks it to its end

}  // namespace

Screens::Screens(const CallerStyle& style, platform::ConsoleDevice& console,
                 platform::Speaker& speaker)
    : style_(style), local_(console), speaker_(speaker) {}

void Screens::BuildTermCodes() {
    ShowLocal("\r");
    SendToCaller(kCallerLineEnd);
    if (style_.ansi) {
        codes_[5] = kAnsiLineErase;
        codes_[6] = kAnsiScreenClear;
        codes_[7] = kAnsiRubout;
        return;
    }
    codes_[5] = kCallerLineEnd;
    codes_[6] = kPlainScreenClear;
    codes_[7] = kPlainRubout;
    for (int entry = 1; entry <= 4; ++entry) {
        codes_[entry].clear();
    }
}

void Screens::ShowLine(Style style, std::string_view text) {
    SetLocalColour(LocalColourOf(style));
    ShowLocalLine(text);
    SendColouredLine(EntryOf(style), text);
}

void Screens::ShowUsersLine(Style style, std::string_view text) {
    SetLocalColour(LocalColourOf(style));
    ShowLocalLine(text);
    std::string shown(text);
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) {
            c = '.';
        }
    }
    SendColouredLine(EntryOf(style), shown);
}

void Screens::ShowBlock(Style style, std::span<const char* const> lines) {
    if (style_.remote) {
        SendColouredLine(EntryOf(style), lines.front());
        for (const char* line : lines.subspan(1)) {
            SendLine(line);
        }
    }
    SetLocalColour(LocalColourOf(style));
    for (const char* line : lines) {
        ShowLocalLine(line);
    }
}

void Screens::ShowPrompt(Style style, std::string_view text) {
    SetLocalColour(LocalColourOf(style));
    ShowLocal(text);
    SendColoured(EntryOf(style), text);
}

void Screens::EraseTypedLine() {
    EraseLocalLine();
    SendTermCode(TermCode::kLineErase);
}

void Screens::ClearScreens() {
    SendTermCode(TermCode::kScreenClear);
    ClearLocalScreen();
}

void Screens::Rubout() {
    SendTermCode(TermCode::kRubout);
    RuboutLocally();
}

void Screens::SendToCaller(std::string_view text) {
    if (style_.remote && line_ != nullptr) {
        line_->Send(text);
    }
}

void Screens::SendTermCode(int entry) {
    SendToCaller(codes_[entry]);
}

void Screens::SendColoured(int entry, std::string_view text) {
    SendToCaller(codes_[entry] + std::string(text));
}

void Screens::SendColouredLine(int entry, std::string_view text) {
    SendToCaller(codes_[entry] + std::string(text) + kCallerLineEnd);
}

void Screens::SendLine(std::string_view text) {
    SendToCaller(std::string(text) + kCallerLineEnd);
}

void Screens::SetLocalColour(int colour) {
    local_.SetColour(colour);
}

void Screens::ShowLocal(std::string_view text) {
    local_.Write(text);
}

void Screens::ShowLocalLine(std::string_view text) {
    local_.WriteLine(text);
}

void Screens::EraseLocalLine() {
    local_.CursorUp();
    local_.Write(std::string(kEraseWidth, ' '));
    local_.ToRowStart();
}

void Screens::ClearLocalScreen() {
    local_.Clear();
}

void Screens::RuboutLocally() {
    local_.CursorLeft();
    local_.Write(" ");
    local_.CursorLeft();
}

void Screens::Beep() {
    speaker_.Beep();
}

}  // namespace quivex
