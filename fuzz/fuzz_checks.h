#pragma once

#include <cstdlib>
#include <string>

#include "session/door.h"
#include "tests/support/fake_platform.h"

// A failed check aborts, and libFuzzer keeps the input that made it fail.
inline void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Runs a whole local session on the fakes as they are set up, and gives what the sysop saw. It
// must end by itself, close every file and end with the quit or the error farewell.
inline std::string LocalSessionShows(quivex::platform::fake::FakePlatform& fake) {
    Require(quivex::RunDoor("/L", fake.platform) == 0);
    Require(fake.files.openFiles == 0);
    const std::string& shown = fake.console.History();
    Require(shown.find("Thanks for using Quivex, Returning to ") != std::string::npos ||
            shown.find("Error! Exiting program!") != std::string::npos);
    return shown;
}
