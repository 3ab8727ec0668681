#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include <cstring>
#include <sstream>
#include <string>

// Terminal settings as tests compare them: the line's, the keyboard's, a pseudo-terminal's.
namespace quivex::testing {

// Every field a program can set, in hex but the speeds, for comparisons and failure messages.
inline std::string DescribeSettings(const termios& settings) {
    std::ostringstream out;
    out << std::hex << "iflag " << settings.c_iflag << ", oflag " << settings.c_oflag << ", cflag "
        << settings.c_cflag << ", lflag " << settings.c_lflag << ", line "
        << static_cast<int>(settings.c_line) << ", cc";
    for (const cc_t c : settings.c_cc) {
        out << ' ' << static_cast<int>(c);
    }
    out << std::dec << ", speed " << cfgetispeed(&settings) << '/' << cfgetospeed(&settings);
    return out.str();
}

// Whether two sets of terminal settings are the same in every field a program can set.
inline ::testing::AssertionResult SameSettings(const termios& before, const termios& after) {
    const bool same = before.c_iflag == after.c_iflag && before.c_oflag == after.c_oflag &&
                      before.c_cflag == after.c_cflag && before.c_lflag == after.c_lflag &&
                      before.c_line == after.c_line &&
                      std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc) == 0 &&
                      cfgetispeed(&before) == cfgetispeed(&after) &&
                      cfgetospeed(&before) == cfgetospeed(&after);
    if (same) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "settings were {" << DescribeSettings(before)
                                         << "}\n     and are {" << DescribeSettings(after) << "}";
}

}  // namespace quivex::testing
