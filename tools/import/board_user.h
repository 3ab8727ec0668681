#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace quivex::import {

// One user as a board's user base holds them; texts are the board's own bytes (code page 437).
struct BoardUser {
    std::string name;   // the real name, or the handle when there is none
    std::string alias;  // the handle
    std::string city;
    std::string lastCall;  // MM-DD-YY, empty when the user never called
    std::uint16_t level = 0;
    bool out = false;  // locked out, inactive or disabled
};

// A user base that cannot be read: what() names the file and what is wrong with it.
class UserBaseError : public std::runtime_error {
public:
    UserBaseError(const std::filesystem::path& source, const std::string& what)
        : std::runtime_error(source.string() + ": " + what) {}
};

}  // namespace quivex::import
