// terminal_input.h -- what comes from the terminal, told apart: its answers to the
// show's questions (device attributes, the kitty graphics query, the cell and text
// area sizes in pixels, the sixel geometry, the cursor position) and keystrokes. No key
// sends ESC [ ? ... c (ESC [ = ... c from a BBS client, ESC [ > ... c), ESC [ ? ... S or
// ESC _ ..., so those are answers; every other sequence or byte is a keystroke.
#pragma once

#include <string>

struct TerminalAnswers {
    int deviceAttributes = 0;             // answers to ESC [ c: one comes back for every question
    bool sixel = false;                   // attribute 4 in an answer
    bool kitty = false;                   // the kitty graphics query was answered OK
    int cellWidth = 0, cellHeight = 0;    // ESC [ 6 ; h ; w t
    int textWidth = 0, textHeight = 0;    // ESC [ 4 ; h ; w t: the text area in pixels
    int sixelWidth = 0, sixelHeight = 0;  // ESC [ ? 2 ; 0 ; w ; h S: the largest sixel picture
    int cursorRow = 0, cursorColumn = 0;  // ESC [ r ; c R, taken only while expected: the last
    int firstCursorColumn = 0;            // ... and the first one's column
    int cursorReports = 0;                // taken so far
    int expectCursor = 0;                 // reports still expected
};

// Takes every complete item from the front of `input`, noting answers in `answers`, and
// returns the keystrokes among them. An unfinished sequence at the end stays for more
// bytes, unless `flush` (nothing more came): then it is a keystroke (a lone Escape).
int takeInput(std::string& input, TerminalAnswers& answers, bool flush);
