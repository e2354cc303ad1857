// pictures.cpp -- where the picture goes in the text area.
#include "platform/term/pictures.h"

#include <algorithm>

Placement placePicture(const TerminalSize& size) {
    const int columns = std::max(size.columns, 1), rows = std::max(size.rows, 1);
    // A cell's width and height in pixels; without the terminal's word, 1:2.
    long cellWidth = 1, cellHeight = 2;
    if (size.pixelWidth >= columns && size.pixelHeight >= rows) {
        cellWidth = size.pixelWidth / columns;
        cellHeight = size.pixelHeight / rows;
    }
    Placement p;
    // 4:3 on the glass: columns * cellWidth : rows * cellHeight = 4 : 3, rounded.
    p.rows = rows;
    p.columns = static_cast<int>((4 * rows * cellHeight + 3 * cellWidth / 2) / (3 * cellWidth));
    if (p.columns > columns) {
        p.columns = columns;
        p.rows = static_cast<int>((3 * columns * cellWidth + 2 * cellHeight) / (4 * cellHeight));
    }
    p.columns = std::clamp(p.columns, 1, columns);
    p.rows = std::clamp(p.rows, 1, rows);
    p.column = (columns - p.columns) / 2;
    p.row = (rows - p.rows) / 2;
    return p;
}
