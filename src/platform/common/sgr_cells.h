// sgr_cells.h -- character cells as the bytes of an ANSI screen: the pen in SGR, two
// colours a cell in half blocks, a line's characters, and the cursor moves over the cells
// that stay. bbstro-record's ANSI files and bbstro-term's cells both write through it, so
// a caller sees the same cells in both; where a file and a live line differ, SgrStyle
// says which.
#pragma once

#include <cstdint>
#include <string>

// One cell: two colours over each other, drawn as a half block (code 0), or a line's
// character (code page 437) in `top`'s colour on `bottom`'s. A colour is an index of
// SgrColours' set, or 24-bit RGB in truecolour; -1: unknown (the screen was cleared).
struct SgrCell {
    int32_t top = -1, bottom = -1;
    uint8_t code = 0;
    bool operator==(const SgrCell&) const = default;
};

enum class SgrColours {
    // 16 colours each way, as an ANSI art file has them: bright foregrounds by bold (1),
    // bright backgrounds by blink (5), which iCE colours show as bright. Every pen that
    // turns either off starts from a reset (0).
    ICE,
    // 16 foregrounds (bright by bold) on 8 backgrounds, as an ANSI terminal takes them: a
    // bright colour is only ever a foreground.
    SIXTEEN,
    TWO_FIFTY_SIX,  // xterm's 256 (38;5 and 48;5)
    TRUECOLOUR,     // 24-bit (38;2 and 48;2)
};

enum class SgrCharacters {
    FILE_CP437,  // code page 437 bytes as they are (a file's controls are refused before)
    CP437,       // code page 437 bytes, below 0x20 as '?' (a terminal takes those as controls)
    UTF8,        // the characters' Unicode in UTF-8
};

// Unchanged cells between two that change, on the same row: written again rather than
// moved over when there are at most four of them (FIXED: a file, where the bytes matter
// less than a plain rule), or when that takes fewer bytes than a move over them with the
// pen as it is (BY_COST: a live line). A row's first change is a move to its cell either
// way; FIXED moves there again past a gap, BY_COST moves forward (ESC [ n C).
enum class SgrGaps { FIXED, BY_COST };

struct SgrStyle {
    SgrColours colours = SgrColours::ICE;
    SgrCharacters characters = SgrCharacters::FILE_CP437;
    SgrGaps gaps = SgrGaps::FIXED;
};

// The pen as the screen has it: -1 where not known (a cleared screen, or a file's start).
struct SgrPen {
    int32_t fg = -1, bg = -1;
    bool bold = false;  // SIXTEEN: bright foregrounds are bold
};

// Appends `count` cells at the cursor, one after the other (a row's end wraps to the next
// on an 80-column screen), each with the fewest pen changes its colours allow.
void appendSgrCells(std::string& out, const SgrStyle& style, SgrPen& pen, const SgrCell* cells, size_t count);

// Where a block of cells lies on the screen (0-based) and how many there are.
struct SgrBlock {
    int column = 0, row = 0, columns = 0, rows = 0;
};

// Appends the cells of `block` (row after row, `now`) that `changed` marks, each run
// after a cursor move and the gaps between them as SgrGaps says. A gap written again is
// written as it now is; `sent` (may be null), the screen as written, gets every cell
// written.
void appendSgrChanges(std::string& out, const SgrStyle& style, SgrPen& pen, const SgrBlock& block, const SgrCell* now,
                      const uint8_t* changed, SgrCell* sent);
