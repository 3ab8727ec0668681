/*
 * Keeps the cursor's row and column and turns text into single glyphs on the console device.
 * Writing goes through Place and Put, which only draw; the public operations that draw or move end
 * in ShowCursor, which flushes once for the whole call.
 */
#include "screen/local_screen.h"

#include <algorithm>

namespace quivex {

void LocalScreen::Write(std::string_view text) {
    Place(text);
    ShowCursor();
}

void LocalScreen::WriteTyped(std::string_view typed) {
    for (std::size_t at = 0; at < typed.size(); ++at) {
        Place(typed.substr(at, 1));
    }
    ShowCursor();
}

void LocalScreen::WriteLine(std::string_view text) {
    Place(text);
    NewRow();
    ShowCursor();
}

void LocalScreen::Place(std::string_view text) {
    if (text.empty()) {
        return;
    }
    // Only what goes on this row has to fit: a carriage return ends the row.
    const std::size_t firstRow = std::min(text.find('\r'), text.size());
    // At column 71 there is room for 80 - 71 + 1 = 10 bytes, so 11 start a new row; with the wrap
    // pending at 81 there is none.
    const int roomLeft = kColumns - column_ + 1;
    if (column_ != 1 && static_cast<int>(firstRow) > roomLeft) {
        NewRow();
    }
    for (char c : text) {
        if (c == '\r') {
            NewRow();
        } else {
            Put(static_cast<unsigned char>(c));
        }
    }
}

void LocalScreen::CursorUp() {
    if (row_ > 1) {
        --row_;
    }
    ShowCursor();
}

void LocalScreen::ToRowStart() {
    column_ = 1;
    ShowCursor();
}

void LocalScreen::CursorLeft() {
    // From a pending wrap, 81, this lands on 80, the column last written.
    if (column_ > 1) {
        --column_;
    } else if (row_ > 1) {
        --row_;
        column_ = kColumns;
    }
    ShowCursor();
}

void LocalScreen::Clear() {
    device_.Clear();
    row_ = 1;
    column_ = 1;
    ShowCursor();
}

void LocalScreen::NewRow() {
    column_ = 1;
    if (row_ == kRows) {
        device_.ScrollUp();
    } else {
        ++row_;
    }
}

void LocalScreen::Put(unsigned char byte) {
    // Wrapping only when another byte comes keeps a full bottom row from scrolling early.
    if (column_ > kColumns) {
        NewRow();
    }
    device_.PutGlyph(row_, column_, byte, colour_);
    ++column_;
}

void LocalScreen::ShowCursor() {
    device_.ShowCursorAt(row_, column_);
    device_.Flush();
}

}  // namespace quivex
