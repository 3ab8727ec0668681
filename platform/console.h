#pragma once

#include <cstdint>

namespace quivex::platform {

inline constexpr int kKeyboardEnded = -1;
inline constexpr int kKeyboardGone = -2;

// The sysop's terminal at its simplest: cells to paint and keys to read. Where the cursor goes and
// when a row wraps is decided once, by LocalScreen, for every device.
class ConsoleDevice {
public:
    virtual ~ConsoleDevice() = default;

    // Rows 1..25 and columns 1..80 of the screen model.
    virtual void PutGlyph(int row, int column, std::uint8_t byte, int colour) = 0;
    // Moves every row up by one and blanks the bottom row.
    virtual void ScrollUp() = 0;
    virtual void Clear() = 0;
    virtual void ShowCursorAt(int row, int column) = 0;
    virtual void Flush() = 0;

    // The next byte typed on the local keyboard, waiting for it; kKeyboardEnded when its input
    // has ended, kKeyboardGone when the board hung up or shut the door down (or the terminal
    // itself went away) while it waited.
    virtual int ReadKey() = 0;
};

}  // namespace quivex::platform
