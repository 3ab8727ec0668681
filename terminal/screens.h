#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/caller_line.h"
#include "platform/console.h"
#include "platform/speaker.h"
#include "screen/caller_bytes.h"
#include "screen/local_screen.h"
#include "screen/term_codes.h"
#include "screen/typed_line.h"
#include "state/caller_style.h"

namespace quivex {

// Typed bytes on their way back to both screens.
struct EchoRun {
    std::string caller;  // the bytes for the caller's terminal
    std::string local;   // the bytes for the sysop's screen
};

// Everything the door shows: the sysop's local screen and, with a caller on the line, the
// caller's terminal. The caller's bytes are made by CallerBytes; this only takes them to the line
// and shows the same on the local screen. The operations that show on both are the ones call
// sites use; the one-sided operations underneath keep their own names.
class Screens {
public:
    Screens(const CallerStyle& style, platform::ConsoleDevice& console, platform::Speaker& speaker);

    const TermCodes& Codes() const { return codes_; }
    void UseCodes(TermCodes codes) { codes_ = std::move(codes); }
    // From now on the caller's texts go in UTF-8.
    void CallerReadsUtf8() { codes_.utf8 = true; }
    // The caller's line once it is open, else nullptr.
    platform::CallerLine* Line() { return line_; }
    void Connect(platform::CallerLine& line) { line_ = &line; }
    void Disconnect() { line_ = nullptr; }

    // Starts both screens on a new row, once, before the first prompt.
    void StartOnNewRows();

    // Both screens.
    void ShowLine(Style style, std::string_view text);
    // A line of what other users wrote: the sysop's screen shows every byte as its glyph, the
    // caller's terminal gets it as shown::UsersLine makes it safe.
    void ShowUsersLine(Style style, std::string_view text);
    // The first line in the style; the caller's terminal keeps that colour for the others.
    void ShowBlock(Style style, std::span<const char* const> lines);
    // A prompt, from column 1; the line typed after it is counted from the prompt's first column.
    void ShowPrompt(Style style, std::string_view text);
    // Blanks every row the prompt and the line typed after it took, which the cursor stands
    // below; what follows takes the prompt's row.
    void EraseTypedLine();
    // A warning, heard, on a row of its own below the line being typed; then the prompt and the
    // line so far again below it, to go on with.
    void InterruptTypedLine(std::string_view warning, std::string_view promptAndLine);
    // A typed line refused: heard on both sides, then erased.
    void RefuseTypedLine();
    void ClearScreens();
    // The last byte typed taken back, over the wrap into the row above where it must be.
    void Rubout();
    // A byte typed, to be shown back: its bytes join the run. `sent` is how the caller's terminal
    // sent it, where it sent a UTF-8 letter.
    void AddEcho(EchoRun& run, char byte, std::string_view sent = {});
    // The run on both screens, as one send and one screen update; the run is empty afterwards.
    void ShowEcho(EchoRun& run);
    // A byte typed, shown back on both screens at once.
    void Echo(char byte, std::string_view sent = {});
    // A keystroke that does not fit the typed line: a bell for the caller, the speaker locally.
    void RefuseKeystroke();

    // To the caller, each as one send; nothing goes out unless a caller is on the line.
    void SendToCaller(std::string_view text);
    void Send(const CallerShown& shown) { SendToCaller(CallerBytes(codes_, shown)); }

    // The local screen.
    void SetLocalColour(int colour);
    void ShowLocal(std::string_view text);
    void ShowLocalLine(std::string_view text);
    // A prompt starts here, in column 1; ShowLocalPrompt shows the sysop's parts of it.
    void StartTypedLine() { typed_ = {}; }
    void ShowLocalPrompt(std::string_view text);
    // Blanks the row above, leaving the cursor in column 1 of it, where an ANSI caller's line
    // erase leaves the caller's cursor: what follows takes that row on both screens.
    void EraseLocalLine();
    void ClearLocalScreen();
    // Blanks the last character shown and steps back onto it.
    void RuboutLocally();

    void Beep();

private:
    const CallerStyle& style_;
    LocalScreen local_;
    platform::Speaker& speaker_;
    platform::CallerLine* line_ = nullptr;
    TermCodes codes_;
    TypedLine typed_;
};

}  // namespace quivex
