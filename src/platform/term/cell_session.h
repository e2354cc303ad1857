// cell_session.h -- the character cells' state from one startCells to the next: what
// cell_picture.cpp keeps to choose which cells a frame writes (the picture averaged into
// cells, what differs from what the terminal shows, the worst first within the frame's
// budget) and what the writer of common/sgr_cells.h writes them with (the style, the
// pen). Nothing else reads it.
//
// Its course: startCells sizes every table for a placement and forgets what the
// terminal shows (every cell unknown, the pen unknown); each encodeCells fills `now`,
// marks in `chosen` the cells to write, and writing them brings `sent` and the pen up to
// what was written. A frame over its budget is written again from the saved `sent` and
// pen with fewer cells chosen, until it fits.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/common/sgr_cells.h"
#include "platform/common/text_cells.h"
#include "platform/term/pictures.h"

// A cell's two colours (a half block's top and bottom), or a line's character (top: its
// colour, bottom: its background).
using Cell = SgrCell;

struct CellSession {
    Placement place;
    CellColours depth = CellColours::SIXTEEN;
    SgrStyle style;          // how the cells are written: the depth's pen, the charset, gaps by cost
    bool withText = false;   // the lines as characters at this placement
    size_t budget = 0;       // bytes a frame; 0: no limit
    bool leaveLast = false;  // the last cell is the text area's corner, which may scroll

    // The picture's pixels under each column and each half row of cells: [start, end).
    std::vector<int> columnStart, columnEnd, halfStart, halfEnd;
    std::vector<uint32_t> rowSums;  // a half row's sums of red, green, blue and pixels, a column each
    ColourLookup lookup;
    // The lookup's colours with their channels apart in one word, 21 bits each (red
    // highest), so that a pixel adds to all three sums in one addition: a row of 320
    // pixels of 255 takes 17 bits. A row's running sums of them from its left edge
    // (rowPrefix[p]: pixels 0..p-1; rowPrefix[0] stays 0) give any column's sums in one
    // subtraction.
    std::array<uint64_t, 256> packedPixel{};
    std::array<uint64_t, SCREEN_WIDTH + 1> rowPrefix{};
    std::vector<TextCell> textScreen;
    std::vector<CellCharacter> characters;

    std::vector<Cell> sent;        // what the terminal shows
    std::vector<Cell> now;         // what this frame would show
    std::vector<uint16_t> waited;  // frames a cell has been left wrong for the budget
    // A frame's choice of cells to write and what the terminal showed before it: kept
    // from frame to frame, so that the choosing reuses its buffers.
    std::vector<uint8_t> chosen;
    std::vector<std::pair<int, uint32_t>> order;  // (priority, cell) of the cells to send
    std::vector<Cell> savedSent;

    SgrPen pen;  // as the terminal has it
};
extern CellSession cells;
