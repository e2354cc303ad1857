// text_screen.cpp -- the text screen's console rules and its drawing in the 8x8 font.
#include "platform/common/text_screen.h"

#include <algorithm>

namespace {

// Keeps a grid of character codes with a cursor and turns it into pixels. writeText stores bytes
// and moves the cursor, with newLine scrolling at the last row; drawTextScreen reads only the
// cells. Row and column stay inside the grid, which the unchecked store relies on.
void newLine(TextScreen& screen) {
    if (screen.row < TEXT_ROWS - 1) {
        ++screen.row;
        return;
    }
    // The ranges overlap, which std::copy allows because the destination starts before the source.
    std::copy(screen.cells.begin() + TEXT_COLUMNS, screen.cells.end(), screen.cells.begin());
    std::fill(screen.cells.end() - TEXT_COLUMNS, screen.cells.end(), ' ');
}

}  // namespace

void writeText(TextScreen& screen, const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        switch (byte) {
            case '\n':
                // The column stays, so text after a bare LF goes on below where it stopped.
                newLine(screen);
                break;
            case '\r':
                screen.column = 0;
                break;
            case '\b':
                // Stops at column 0 and erases nothing.
                screen.column = std::max(0, screen.column - 1);
                break;
            case '\a':
                break;
            default:
                screen.cells[screen.row * TEXT_COLUMNS + screen.column] = byte;
                if (++screen.column == TEXT_COLUMNS) {  // the BIOS moves on at once
                    screen.column = 0;
                    // At row 24, column 79, this scrolls at once: the byte just stored in cell
                    // 1999 moves to 1919.
                    newLine(screen);
                }
                break;
        }
    }
}

void drawTextScreen(const TextScreen& screen, const uint8_t* font, uint8_t* pixels) {
    for (int row = 0; row < TEXT_ROWS; ++row)
        for (int column = 0; column < TEXT_COLUMNS; ++column) {
            // Eight bytes a glyph: code 65 starts at byte 520.
            const uint8_t* glyph = font + screen.cells[row * TEXT_COLUMNS + column] * TEXT_CELL;
            for (int y = 0; y < TEXT_CELL; ++y) {
                uint8_t* out = pixels + (row * TEXT_CELL + y) * TEXT_SCREEN_WIDTH + column * TEXT_CELL;
                for (int x = 0; x < TEXT_CELL; ++x)
                    out[x] = (glyph[y] >> (7 - x)) & 1 ? TEXT_FOREGROUND : TEXT_BACKGROUND;
            }
        }
}
