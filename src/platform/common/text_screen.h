// text_screen.h -- the 80x25 text screen a window becomes when nobody reads the program's
// standard output or standard error (the farewell after the show, a bad board's faults): the
// bytes laid out as a console lays them out, drawn in the 8x8 font as 640x200 colour
// indices, light grey on black.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int TEXT_COLUMNS = 80;
inline constexpr int TEXT_ROWS = 25;
inline constexpr int TEXT_CELL = 8;                                 // the 8x8 font
inline constexpr int TEXT_SCREEN_WIDTH = TEXT_COLUMNS * TEXT_CELL;  // 640
inline constexpr int TEXT_SCREEN_HEIGHT = TEXT_ROWS * TEXT_CELL;    // 200
inline constexpr uint8_t TEXT_BACKGROUND = 0;                       // black
inline constexpr uint8_t TEXT_FOREGROUND = 7;                       // light grey, as a text screen starts
inline constexpr uint8_t TEXT_GREY_LEVEL = 42;                      // colour register 7's levels (0..63)

// The characters on the screen and the cursor, which starts at the top-left corner of a
// blank screen (a space in every cell), as mode 03h leaves it.
struct TextScreen {
    std::array<uint8_t, TEXT_COLUMNS * TEXT_ROWS> cells;
    int row = 0, column = 0;
    TextScreen() { cells.fill(' '); }
};

// Puts `count` bytes on the screen as DOS writes them to the console: LF goes down a row
// (the screen scrolls up at the last), CR back to the first column, BS one column left,
// BEL is not shown; every other byte is its code page 437 glyph, and the cursor goes to
// the next row as soon as the 80th column is written (so a line of 80 and its LF leave an
// empty row, as on the PC).
void writeText(TextScreen& screen, const char* bytes, std::size_t count);

// The screen drawn with `font` (2,048 bytes, bit 7 leftmost) into `pixels`, 640x200
// colour indices, row-major: TEXT_FOREGROUND ink on TEXT_BACKGROUND. No cursor is drawn.
void drawTextScreen(const TextScreen& screen, const uint8_t* font, uint8_t* pixels);
