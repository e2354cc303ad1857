// farewell.h -- the four lines printed when the show ends.
#pragma once

#include <array>
#include <string_view>

#include "board_data.h"

namespace farewell_detail {

// Each line ends in one space and is followed by LF then CR (in that order); '$' ends
// the text for printDollarString and is not printed. The name and the dial-up numbers
// are the ones pageA shows; the build allows only printable ASCII without '$' in every
// value here.
// A line of the farewell a row.
// clang-format off
inline constexpr std::string_view PIECES[] = {
    ".", BOARD_DATA.name, " BBS [1] ", BOARD_DATA.dial1, ". \n\r",
    ".", BOARD_DATA.name, " BBS [2] ", BOARD_DATA.dial2, ". \n\r",
    BOARD_DATA.farewell3, " \n\r",
    BOARD_DATA.farewell4, " \n\r",
    "$",
};
// clang-format on

constexpr std::size_t length() {
    std::size_t n = 0;
    for (std::string_view p : PIECES) n += p.size();
    return n;
}

}  // namespace farewell_detail

inline constexpr std::array<char, farewell_detail::length() + 1> farewellMessage = [] {
    std::array<char, farewell_detail::length() + 1> text{};
    std::size_t n = 0;
    for (std::string_view p : farewell_detail::PIECES)
        for (char ch : p) text[n++] = ch;
    return text;  // the last byte stays 0 after the '$'
}();
