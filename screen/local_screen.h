#pragma once

#include <string_view>

#include "platform/console.h"

namespace quivex {

// The rules of the 80-column local screen: where each byte lands, when a row wraps, where the
// cursor stands. Every console device is driven through this one model.
class LocalScreen {
public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;

    explicit LocalScreen(platform::ConsoleDevice& device) : device_(device) {}

    void SetColour(int colour) { colour_ = colour & 15; }
    int Colour() const { return colour_; }
    // A carriage return ends the row; a text that does not fit in the rest of the row starts on
    // the next one; writing past column 80 goes on in the next row.
    void Write(std::string_view text);
    // Typed bytes, each placed as if written alone (a row wraps between two of them), with one
    // update of the screen for all of them.
    void WriteTyped(std::string_view typed);
    // The text, then the cursor to the start of the next row.
    void WriteLine(std::string_view text);
    void CursorUp();
    // The cursor to column 1 of its row.
    void ToRowStart();
    // Steps back over the last column written, into the row above from column 1.
    void CursorLeft();
    void Clear();

    int Row() const { return row_; }
    int Column() const { return column_ > kColumns ? kColumns : column_; }

private:
    void Place(std::string_view text);
    void NewRow();
    void Put(unsigned char byte);
    void ShowCursor();

    platform::ConsoleDevice& device_;
    int row_ = 1;
    int column_ = 1;  // kColumns + 1 after the last column was written: the wrap is pending
    int colour_ = 7;
};

}  // namespace quivex
