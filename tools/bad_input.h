#pragma once

#include <stdexcept>

namespace quivex::tools {

// Input the users-file tool cannot use: what() says where and why.
struct BadInput : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace quivex::tools
