#pragma once

#include <string>
#include <string_view>

namespace quivex {

inline constexpr char kCallerLineEnd[] = "\r\n";

// Completes the terminal codes for the caller's terminal and starts both screens on a new row.
void BuildTermCodes();

// To the caller, each as one send; nothing goes out unless a caller is on the line.
void SendToCaller(std::string_view text);
void SendTermCode(int entry);
void SendColoured(int entry, std::string_view text);
void SendColouredLine(int entry, std::string_view text);
void SendLine(std::string_view text);

// The local screen.
void SetLocalColour(int colour);
void ShowLocal(std::string_view text);
void ShowLocalLine(std::string_view text);
// Blanks the row above (columns 1-78), leaving the cursor in column 79 of it.
void EraseLocalLine();
void ClearLocalScreen();
void MoveLocalCursorUp();
// Blanks the last character shown and steps back onto it.
void RuboutLocally();

void Beep();

}  // namespace quivex
