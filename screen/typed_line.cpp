/*
 * Follows the cursor by arithmetic alone, through wraps, Enters and rubouts.
 */
#include "screen/typed_line.h"

namespace quivex {

void TypedLine::Write(std::size_t columns) {
    for (std::size_t i = 0; i < columns; ++i) {
        // From column 1, 80 columns leave column_ at 80 with the wrap held; the 81st drops a row
        // and ends in column 2.
        if (wrapHeld_) {
            wrapHeld_ = false;
            column_ = 1;
            ++rowsBelow_;
        }
        if (column_ == kColumns) {
            wrapHeld_ = true;
        } else {
            ++column_;
        }
    }
}

void TypedLine::NewRow() {
    column_ = 1;
    wrapHeld_ = false;
    ++rowsBelow_;
}

RuboutPlace TypedLine::Rubout() {
    if (wrapHeld_) {
        wrapHeld_ = false;
        return RuboutPlace::kAtRowEnd;
    }
    if (column_ == 1 && rowsBelow_ > 0) {
        --rowsBelow_;
        column_ = kColumns;
        return RuboutPlace::kOverTheWrap;
    }
    // In column 1 of the prompt's row nothing moves, yet the answer is still kInRow.
    if (column_ > 1) {
        --column_;
    }
    return RuboutPlace::kInRow;
}

}  // namespace quivex
