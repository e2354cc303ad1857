// farewell.h -- the four lines printed when the show ends, built from the board in effect.
#pragma once

#include <array>

#include "text/board_layout.h"

// Room for the longest farewell a checked board gives (two lines of at most 79 characters
// for the name and the numbers, two of the board's own, the line ends, "$" and a 0).
inline constexpr int FAREWELL_CAPACITY = 4 * (FAREWELL_ROOM + 3) + 2;

using FarewellText = std::array<char, FAREWELL_CAPACITY>;

// Each line ends in one space and is followed by LF then CR (in that order); '$' ends the
// text for printDollarString and is not printed; a 0 follows it. The name (in its ASCII
// form: farewellName, or the name's own) and the dial-up numbers are the ones pageA shows;
// the check allows only printable ASCII without '$' in every value here. False (and the
// text cut short, still ending in "$") when a board's values do not fit.
constexpr bool writeFarewell(const BoardData& board, FarewellText& out) {
    int n = 0;
    bool fits = true;
    const auto put = [&](char c) {
        if (n < FAREWELL_CAPACITY - 2)
            out[n++] = c;
        else
            fits = false;
    };
    const auto text = [&](const char* s) {
        while (*s) put(*s++);
    };
    const auto name = [&] { spellFarewellName(board, text); };
    // A line of the farewell a row.
    put('.'), name(), text(" BBS [1] "), text(board.dial1), text(". \n\r");
    put('.'), name(), text(" BBS [2] "), text(board.dial2), text(". \n\r");
    text(board.farewell3), text(" \n\r");
    text(board.farewell4), text(" \n\r");
    out[n++] = '$';
    out[n] = 0;
    return fits;
}

// The farewell of the board in effect (the build's, until applyBoard gives another).
extern FarewellText farewellMessage;
