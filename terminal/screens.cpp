/*
 * Writes each text to the sysop's screen and, encoded by CallerBytes, to the caller's line through
 * SendToCaller. Prompts and echoed bytes are also counted in typed_, whoever is typing, so that
 * EraseTypedLine knows how many rows to blank; a prompt or echo that went round typed_ would leave
 * that count short.
 */
#include "terminal/screens.h"

namespace quivex {
namespace {

constexpr std::size_t kEraseWidth = 80;  // the whole row, as ESC[K blanks it to its end

}  // namespace

Screens::Screens(const CallerStyle& style, platform::ConsoleDevice& console,
                 platform::Speaker& speaker)
    : style_(style), local_(console), speaker_(speaker) {}

void Screens::StartOnNewRows() {
    ShowLocal("\r");
    SendToCaller(kCallerLineEnd);
}

void Screens::ShowLine(Style style, std::string_view text) {
    SetLocalColour(LocalColourOf(style));
    ShowLocalLine(text);
    Send(shown::Line{style, text});
}

void Screens::ShowUsersLine(Style style, std::string_view text) {
    SetLocalColour(LocalColourOf(style));
    ShowLocalLine(text);
    Send(shown::UsersLine{style, text});
}

void Screens::ShowBlock(Style style, std::span<const char* const> lines) {
    if (style_.remote) {
        // A block shown in a remote session needs at least one line, since front() of an empty
        // span is undefined.
        Send(shown::Line{style, lines.front()});
        for (const char* line : lines.subspan(1)) {
            Send(shown::NextLine{line});
        }
    }
    SetLocalColour(LocalColourOf(style));
    for (const char* line : lines) {
        ShowLocalLine(line);
    }
}

void Screens::ShowPrompt(Style style, std::string_view text) {
    SetLocalColour(LocalColourOf(style));
    StartTypedLine();
    ShowLocalPrompt(text);
    Send(shown::Prompt{style, text});
}

void Screens::EraseTypedLine() {
    // Read before StartTypedLine resets the count. With 2 rows, the loop blanks the row above the
    // cursor and then the one above that, while the caller gets a single erase for both.
    const int rows = typed_.RowsTaken();
    for (int row = 0; row < rows; ++row) {
        EraseLocalLine();
    }
    Send(shown::LineErase{rows});
    StartTypedLine();
}

void Screens::InterruptTypedLine(std::string_view warning, std::string_view promptAndLine) {
    Send(shown::Bell{});
    Send(shown::Warning{warning});
    ShowLocal("\r");
    ShowLocalLine(warning);
    ShowPrompt(Style::kPrompt, promptAndLine);
}

void Screens::RefuseTypedLine() {
    Send(shown::Bell{});
    Beep();
    EraseTypedLine();
}

void Screens::ClearScreens() {
    Send(shown::ScreenClear{});
    ClearLocalScreen();
}

void Screens::Rubout() {
    // typed_ takes the byte back even with no caller connected, as the argument is worked out
    // before SendToCaller drops the bytes.
    Send(shown::Rubout{typed_.Rubout()});
    RuboutLocally();
}

void Screens::AddEcho(EchoRun& run, char byte, std::string_view sent) {
    if (byte == '\r') {
        typed_.NewRow();
    } else {
        // Counts 1 whatever the length of `sent`: a letter that came as two UTF-8 bytes is still
        // one byte in run.local.
        typed_.Write(1);
    }
    run.caller += CallerBytes(codes_, shown::Echo{byte, sent});
    run.local += byte;
}

void Screens::ShowEcho(EchoRun& run) {
    if (run.local.empty()) {
        return;
    }
    SendToCaller(run.caller);
    local_.WriteTyped(run.local);
    run = {};
}

void Screens::Echo(char byte, std::string_view sent) {
    EchoRun run;
    AddEcho(run, byte, sent);
    ShowEcho(run);
}

void Screens::RefuseKeystroke() {
    if (style_.remote) {
        Send(shown::Bell{});
    } else {
        Beep();
    }
}

void Screens::SendToCaller(std::string_view text) {
    // A remote session has no line before Connect or after Disconnect; the text is then dropped.
    if (style_.remote && line_ != nullptr) {
        line_->Send(text);
    }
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

void Screens::ShowLocalPrompt(std::string_view text) {
    // Adds to the count without restarting it, so a prompt of 10 bytes followed by "? " makes 12.
    typed_.Write(text.size());
    ShowLocal(text);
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
