#pragma once

#include <termios.h>

#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/speaker.h"

namespace quivex::platform::host {

// The sysop's terminal: the screen is drawn with ANSI sequences and UTF-8 glyphs on standard
// output, the keyboard is standard input, read raw with the program's own echo. Every setting it
// changes is given back when it is destroyed.
class LinuxConsole : public ConsoleDevice {
public:
    LinuxConsole();
    ~LinuxConsole() override;
    LinuxConsole(const LinuxConsole&) = delete;
    LinuxConsole& operator=(const LinuxConsole&) = delete;

    void PutGlyph(int row, int column, std::uint8_t byte, int colour) override;
    void ScrollUp() override;
    void Clear() override;
    void ShowCursorAt(int row, int column) override;
    void Flush() override;
    int ReadKey() override;

    // Standard input and output have become the caller's line: the screen stays on the
    // controlling terminal when that is apart from the line, and is not shown otherwise.
    void LeaveStandardIo();
    // The terminal bell, sent as a control rather than drawn.
    void Bell();

private:
    void MoveTo(int row, int column);
    void SelectColour(int colour);
    void MakeKeyboardRaw();
    void RestoreKeyboard();
    int ReadByte();
    // The key that the UTF-8 sequence starting with `lead` types; none for a broken sequence.
    std::optional<char> Cp437OfKey(int lead);

    void WriteToScreen(const std::string& bytes);
    void CloseOwnedScreen();

    int screenFd_ = -1;
    int ownedScreenFd_ = -1;
    std::string pending_;
    bool screenStalled_ = false;  // the last write found no room in time
    int row_ = 1;
    int column_ = 1;
    int colour_ = -1;
    bool keyboardRaw_ = false;
    std::optional<termios> savedKeyboard_;
};

class LinuxSpeaker : public Speaker {
public:
    explicit LinuxSpeaker(LinuxConsole& console) : console_(console) {}
    void Beep() override { console_.Bell(); }

private:
    LinuxConsole& console_;
};

}  // namespace quivex::platform::host
