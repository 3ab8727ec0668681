/*
 * Sends to the caller's serial line and draws on the sysop's screen through free functions that
 * share sessionInfo, termCodes and the host. BuildTermCodes picks the control codes by
 * sessionInfo.ansi, so that must be set before it runs, and it must run before the senders that
 * look the codes up.
 */
#include "terminal/term_output.h"

#include "session/host.h"
#include "session/session_state.h"

namespace quivex {
namespace {

constexpr char kAnsiLineErase[] = "\x1b[1A\x1b[78D\x1b[K";
// Terminals of the VT kind clear without homing the cursor; the sysop's screen homes it.
constexpr char kAnsiScreenClear[] = "\x1b[2J\x1b[H";
constexpr char kAnsiRubout[] = "\x1b[1D \x1b[1D";
constexpr char kPlainScreenClear[] = "\f";
constexpr char kPlainRubout[] = "<";
// From column 1, 78 blanks leave the cursor in column 79; the 78 steps left in kAnsiLineErase span
// the same distance.
constexpr std::size_t kEraseWidth = 78;

}  // namespace

void BuildTermCodes() {
    ShowLocal("\r");
    SendToCaller(kCallerLineEnd);
    if (sessionInfo.ansi) {
        termCodes[5] = kAnsiLineErase;
        termCodes[6] = kAnsiScreenClear;
        termCodes[7] = kAnsiRubout;
        return;
    }
    termCodes[5] = kCallerLineEnd;
    termCodes[6] = kPlainScreenClear;
    termCodes[7] = kPlainRubout;
    for (int entry = 1; entry <= 4; ++entry) {
        // With these entries empty, SendColoured and SendColouredLine send the bare text; for an
        // ANSI caller they keep what they held.
        termCodes[entry].clear();
    }
}

void SendToCaller(std::string_view text) {
    if (sessionInfo.remote) {
        Host().serial.SerialSend(text);
    }
}

void SendTermCode(int entry) {
    SendToCaller(termCodes[entry]);
}

void SendColoured(int entry, std::string_view text) {
    SendToCaller(termCodes[entry] + std::string(text));
}

void SendColouredLine(int entry, std::string_view text) {
    SendToCaller(termCodes[entry] + std::string(text) + kCallerLineEnd);
}

void SendLine(std::string_view text) {
    SendToCaller(std::string(text) + kCallerLineEnd);
}

void SetLocalColour(int colour) {
    Screen().SetColour(colour);
}

void ShowLocal(std::string_view text) {
    Screen().Write(text);
}

void ShowLocalLine(std::string_view text) {
    Screen().WriteLine(text);
}

void EraseLocalLine() {
    Screen().CursorUp();
    Screen().Write(std::string(kEraseWidth, ' '));
}

void ClearLocalScreen() {
    Screen().Clear();
}

void MoveLocalCursorUp() {
    Screen().CursorUp();
}

void RuboutLocally() {
    // With the last character in column 5 the cursor stands in 6: it steps back to 5, the blank
    // carries it to 6, and it steps back to 5.
    Screen().CursorLeft();
    Screen().Write(" ");
    Screen().CursorLeft();
}

void Beep() {
    Host().speaker.Beep();
}

}  // namespace quivex
