#pragma once

#include <cstddef>

namespace quivex {

// Where a rubout takes the cursor from.
enum class RuboutPlace {
    kInRow,        // a column of the row the cursor is in
    kAtRowEnd,     // the last column, just written: the terminal holds the wrap back
    kOverTheWrap,  // the last column of the row above, the cursor in column 1 below it
};

// The cursor in a prompt and the line typed after it, from the prompt's first column on, as an
// 80-column terminal moves it: writing the last column of a row leaves the cursor there, with the
// wrap held back until the next character.
class TypedLine {
public:
    static constexpr int kColumns = 80;

    void Write(std::size_t columns);
    // The cursor to column 1 of the next row, as an Enter does.
    void NewRow();
    // Where the rubout of the last column written starts; the cursor then stands on that column.
    RuboutPlace Rubout();
    // The rows the prompt and the line took, once the Enter has put the cursor below them.
    int RowsTaken() const { return rowsBelow_ > 0 ? rowsBelow_ : 1; }

private:
    int column_ = 1;
    bool wrapHeld_ = false;
    int rowsBelow_ = 0;  // rows the cursor has moved down since the prompt's row
};

}  // namespace quivex
