#pragma once

#include <cstdint>
#include <string>

namespace quivex {

// Whole seconds since `start` (a ClockSeconds reading), halves to even, carried across midnight.
std::int32_t ElapsedSeconds(float start);

// One line from the remote caller, echoed, guarded by the time limit, inactivity and the carrier.
// CR, CR LF, CR NUL and a lone LF each end a line; byte 8 and byte 127 rub out. A completed line
// ends with its carriage return; when a guard ends it, aborted is set and text
// holds the farewell (or, for a lost carrier, what was typed so far).
void ReadCallerLine(std::string& text, bool& aborted);

// The caller's completed line without its carriage return. A line cut off by a guard ends the
// session, with the guard's text as the farewell.
std::string ReadCallerAnswer();

// Forgets what the previous run's line input left behind.
void ResetCallerInput();

// True, with the farewell set and the beep sounded, once the caller's minutes are used up.
bool CheckSessionTime();

}  // namespace quivex
