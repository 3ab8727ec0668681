#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace quivex::import {

// One user of a board's user base; texts in code page 437, as the users file holds them.
struct BoardUser {
    std::string name;   // the real name, or the handle when there is none
    std::string alias;  // the handle
    std::string city;
    std::string lastCall;  // MM-DD-YY, empty when the user never called
    std::uint16_t level = 0;
    bool out = false;  // locked out, inactive or disabled
};

// A user base as read: its users that are not deleted, in its order, and how many were deleted.
struct UserBase {
    std::vector<BoardUser> users;
    std::size_t deleted = 0;
};

// A user base that cannot be read: what() names the file and what is wrong with it.
class UserBaseError : public std::runtime_error {
public:
    UserBaseError(const std::filesystem::path& source, const std::string& what)
        : std::runtime_error(source.string() + ": " + what) {}
};

}  // namespace quivex::import
