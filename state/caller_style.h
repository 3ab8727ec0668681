#pragma once

namespace quivex {

// How the caller is reached and shown: what the terminal layer needs of the session's settings.
struct CallerStyle {
    bool remote = false;  // a caller on a line; otherwise the sysop at the keyboard alone
    bool ansi = false;    // the caller's terminal takes ANSI sequences
};

}  // namespace quivex
