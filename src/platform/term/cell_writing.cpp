// cell_writing.cpp -- the character cells' bytes: the cells a frame chose (cell_picture.cpp)
// written with as few bytes as the terminal allows: a cursor move only where a gap is
// longer than rewriting it, the pen set only where it changes, the block that needs the
// fewest pen changes.
#include <charconv>
#include <initializer_list>

#include "platform/term/cell_session.h"

namespace {

// A number in decimal (std::to_chars: snprintf's reading of its format was a tenth of a
// frame's work).
void appendNumber(std::string& out, int number) {
    char digits[12];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// ESC [ row ; column H: the cursor to a cell of the terminal (0-based).
void moveTo(std::string& out, int row, int column) {
    out += "\x1b[";
    appendNumber(out, row + 1);
    out += ';';
    appendNumber(out, column + 1);
    out += 'H';
}

// The pen to (fg, bg) in one SGR sequence, with only what differs. -1 leaves a colour as
// it is.
void setPen(std::string& out, int32_t fg, int32_t bg) {
    if (fg < 0) fg = cells.penFg;
    if (bg < 0) bg = cells.penBg;
    if (fg == cells.penFg && bg == cells.penBg) return;
    out += "\x1b[";
    bool first = true;
    const auto add = [&](std::initializer_list<int> numbers) {
        for (const int number : numbers) {
            if (!first) out += ';';
            first = false;
            appendNumber(out, number);
        }
    };
    switch (cells.depth) {
        case CellColours::TRUECOLOUR:
            if (fg != cells.penFg) add({38, 2, (fg >> 16) & 255, (fg >> 8) & 255, fg & 255});
            if (bg != cells.penBg) add({48, 2, (bg >> 16) & 255, (bg >> 8) & 255, bg & 255});
            break;
        case CellColours::TWO_FIFTY_SIX:
            if (fg != cells.penFg) add({38, 5, fg});
            if (bg != cells.penBg) add({48, 5, bg});
            break;
        case CellColours::SIXTEEN:
            if (fg != cells.penFg && fg >= 0 && ((fg >= 8) != cells.penBold || cells.penFg < 0)) {
                // Bold on or off: "0" is the one reset every ANSI terminal knows, so both
                // colours follow it.
                cells.penBold = fg >= 8;
                add({0});
                if (cells.penBold) add({1});
                add({30 + (fg & 7), 40 + ((bg < 0 ? 0 : bg) & 7)});
                if (bg < 0) bg = 0;
            } else {
                if (fg != cells.penFg) add({30 + (fg & 7)});
                if (bg != cells.penBg) add({40 + (bg & 7)});
            }
            break;
    }
    out += 'm';
    cells.penFg = fg;
    cells.penBg = bg;
}

// One cell at the cursor, with as few pen changes as its two colours allow.
void writeCell(std::string& out, const Cell& cell) {
    if (cell.code != 0) {
        setPen(out, cell.top, cell.bottom);
        appendCellCharacter(out, cell.code, cells.charset);
        return;
    }
    if (cell.top == cell.bottom) {
        const bool brightOnly = cells.depth == CellColours::SIXTEEN && cell.top >= 8;  // exists only as a foreground
        if (cell.top == cells.penBg && !brightOnly) {
            out += ' ';
        } else if (cell.top == cells.penFg || brightOnly) {
            setPen(out, cell.top, -1);
            out += cells.glyphs->full;
        } else {
            setPen(out, -1, cell.top);
            out += ' ';
        }
        return;
    }
    // Upper half in the foreground, or lower half with the colours the other way round:
    // whichever needs fewer changes (and keeps a bright colour in the foreground).
    bool upper = (cell.top == cells.penFg) + (cell.bottom == cells.penBg) >=
                 (cell.bottom == cells.penFg) + (cell.top == cells.penBg);
    if (cells.depth == CellColours::SIXTEEN) {
        if (cell.bottom >= 8) upper = false;
        if (cell.top >= 8) upper = true;
    }
    setPen(out, upper ? cell.top : cell.bottom, upper ? cell.bottom : cell.top);
    out += upper ? cells.glyphs->upper : cells.glyphs->lower;
}

// Cells left as they were between two that change: written again (as they now are) when
// that is shorter than moving the cursor over them, which it is when the pen fits them.
bool rewriteGap(std::string& out, const Cell* gap, Cell* gapSent, int count) {
    const int move = count < 10 ? 4 : 5;  // ESC [ n C
    int cost = 0;
    for (int k = 0; k < count; ++k) {
        const Cell& c = gap[k];
        if (c.code != 0) return false;
        if (c.top == c.bottom && c.top == cells.penBg)
            cost += 1;  // a space
        else if ((c.top == cells.penFg && c.bottom == cells.penBg) ||
                 (c.top == cells.penBg && c.bottom == cells.penFg) || (c.top == c.bottom && c.top == cells.penFg))
            cost += cells.glyphs->size;
        else
            return false;
    }
    if (cost >= move) return false;
    for (int k = 0; k < count; ++k) {
        writeCell(out, gap[k]);
        gapSent[k] = gap[k];
    }
    return true;
}

}  // namespace

void writeChanges(std::string& out) {
    for (int y = 0; y < cells.place.rows; ++y) {
        int cursor = -1;  // the column the cursor stands at in this row, when known
        for (int x = 0; x < cells.place.columns; ++x) {
            const size_t i = static_cast<size_t>(y) * cells.place.columns + x;
            if (!cells.chosen[i]) continue;
            if (cursor < 0) {
                moveTo(out, cells.place.row + y, cells.place.column + x);
            } else if (x > cursor &&
                       !rewriteGap(out, &cells.now[i - (x - cursor)], &cells.sent[i - (x - cursor)], x - cursor)) {
                out += "\x1b[";
                appendNumber(out, x - cursor);
                out += 'C';
            }
            writeCell(out, cells.now[i]);
            cells.sent[i] = cells.now[i];
            cursor = x + 1;
        }
    }
}
