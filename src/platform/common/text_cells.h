// text_cells.h -- the show as a text screen holds it: the relief in half blocks of the
// text mode's 16 colours, and the page's lines as characters in the rows where the
// picture has them. Shared by bbstro-record's ANSI file and bbstro-term's cells, so a
// caller sees the same cells in both.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/common/colour_registers.h"
#include "text/pages.h"
#include "types.h"

// The text mode's 16 colours in SGR order (30-37, then the bright eight), as 8-bit RGB:
// black, red, green, brown, blue, magenta, cyan, light grey, dark grey, light red, light
// green, yellow, light blue, light magenta, light cyan, white (0xAA and 0x55 levels, as
// a VGA's text mode has them).
inline constexpr int TEXT_COLOURS = 16;
inline constexpr int DARK_TEXT_COLOURS = 8;  // what an ANSI terminal takes as a background
extern const std::array<std::array<uint8_t, 3>, TEXT_COLOURS> TEXT_MODE_COLOURS;

// The colour rule: the nearest of the first `count` text colours (16, or the dark 8) to an
// 8-bit colour, by the "redmean" distance (squared differences weighted 2 + r/256, 4 and
// 3 - r/256 for red, green and blue, r the two reds' mean: integer arithmetic, close to
// how far apart the eye finds two colours); a tie goes to the lower number.
int nearestTextColour(int red, int green, int blue, int count = TEXT_COLOURS);
// That distance between two 8-bit colours (also how the terminal's 256-colour text pen is
// chosen among xterm's 240).
inline long redmeanDistance(int red, int green, int blue, int red2, int green2, int blue2) {
    const long meanRed = (red + red2) / 2;
    const long dr = red - red2, dg = green - green2, db = blue - blue2;
    return (((512 + meanRed) * dr * dr) >> 8) + 4 * dg * dg + (((767 - meanRed) * db * db) >> 8);
}

// Each half cell of a picture covering columns x rows cells (two halves a cell, top first):
// the rule applied to the mean colour (each channel rounded to the nearest level) of the
// screen pixels the half covers. Half (column c, half row h) covers pixels
// [c*320/columns, (c+1)*320/columns) x [h*200/(2 rows), (h+1)*200/(2 rows)), at least one
// each way. `halves` gets 2*rows*columns entries, half row by half row.
void halfCellColours(const Surface& screen, const ColourRegisters& colours, int columns, int rows,
                     std::vector<uint8_t>& halves);

// One line of a page in cells: its code page 437 characters (the record's, without the
// spaces at either end), from `column` in `row` of the picture's cells.
struct CellLine {
    int row = 0, column = 0;
    std::vector<uint8_t> text;
};

// The page the screen shows: the one whose every glyph pixel is TEXT_COLOUR where
// presentFrame put it (one row up from where it was drawn); null when neither is.
const TextPage* shownPage(const Surface& screen);

// The page's lines in a picture of columns x rows cells: in the row holding the middle of
// the line's glyphs, centred on the same point of the picture as the drawn text, one
// character a cell, kept inside the picture (a line wider than it loses its end). Lines
// that are only spaces are left out, and a line whose row an earlier line took (a picture
// of fewer than 19 rows) too.
std::vector<CellLine> pageLinesInCells(TextPage page, int columns, int rows);

// The Unicode code point each code page 437 byte is drawn as (0: none, for byte 0):
// unicodeOfCp437 of text/cp437.h as a table.
extern const std::array<uint16_t, 256> CP437_UNICODE;

// A cell of a text screen in the 16 colours: `code` 0 is a half-block cell (`fg` the top
// half's colour, `bg` the bottom's); otherwise the code page 437 character `code` in `fg`
// on `bg`.
struct TextCell {
    uint8_t code = 0, fg = 0, bg = 0;
    bool operator==(const TextCell&) const = default;
};

// The pen of the page's characters: the rule applied to the text's colour (TEXT_COLOUR's
// register) on the shadow's (SHADOW_COLOUR's), so the line reads as the picture's shadowed
// text does. `count` as for nearestTextColour.
TextCell textPen(const ColourRegisters& colours, int count = TEXT_COLOURS);

// The whole text screen of a frame in columns x rows cells: the half cells by the rule,
// with the shown page's lines over them (every cell from a line's first character to its
// last, spaces between words too). Without bright backgrounds (an ANSI terminal's eight),
// a cell whose halves are two different bright colours shows its bottom half in the
// colour's dark counterpart (colour - 8), and the text's background likewise.
// Without `withText`, the half cells alone.
void textModeCells(const Surface& screen, const ColourRegisters& colours, int columns, int rows, bool brightBackgrounds,
                   std::vector<TextCell>& cells, bool withText = true);
