// pictures.cpp -- where the picture goes in the text area, and how a frame cut short ends.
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

std::string endOfCutPicture(std::string_view sent) {
    std::string out;
    // Inside a string (a sixel's ESC P or a kitty command's ESC _) unless it was closed.
    const size_t opened = std::max(sent.rfind("\x1bP") + 1, sent.rfind("\x1b_") + 1);
    const size_t closed = sent.rfind("\x1b\\") + 1;  // (npos + 1 is 0: none)
    if (opened > closed) out += sent.back() == '\x1b' ? "\\" : "\x1b\\";
    // The kitty command last begun: a picture's chunk waits for more when its keys say
    // m=1, or when it is a continuation whose keys were cut before m=0 (kitty drops a
    // command whose keys are incomplete, and still waits). A delete comes after the last
    // chunk; a first chunk cut before its m key is an error to kitty, not a wait.
    const size_t command = sent.rfind("\x1b_G");
    if (command != std::string_view::npos) {
        const std::string_view keys = sent.substr(command + 3, sent.substr(command + 3).find(';'));
        const bool first = keys.substr(0, 2) == "a=";
        const bool waits =
            keys.find("m=1") != std::string_view::npos || (!first && keys.find("m=0") == std::string_view::npos);
        if (waits) out += "\x1b_Gm=0;\x1b\\";
    }
    return out;
}
