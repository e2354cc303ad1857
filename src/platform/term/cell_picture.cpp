// cell_picture.cpp -- the picture in character cells: libchafa scales the frame into the
// placement's cells, two picture rows a cell (half blocks), and picks each cell's two
// colours in the colours the terminal takes. Each cell is kept as its top and bottom
// colour; a frame writes only the cells whose colours changed, and sets the pen only
// when it changes.
#include <chafa.h>

#include <cstdio>

#include "platform/term/pictures.h"

namespace {

struct Cell {
    int32_t top = -1, bottom = -1;  // -1: unknown (the screen was cleared)
    bool operator==(const Cell&) const = default;
};

ChafaCanvas* canvas;
Placement place;
CellColours depth;
std::vector<Cell> sent;  // what the terminal shows
std::vector<Cell> now;
std::array<uint32_t, 256> lookup;
uint32_t lookupVersion = ~0u;
std::array<uint32_t, SURFACE_SIZE> pixels;

// The pen as the terminal has it; -1 when unknown.
int32_t penFg, penBg;
bool penBold;  // 16 colours: bright foregrounds are bold, as ANSI terminals show them

constexpr gunichar UPPER_HALF = 0x2580, LOWER_HALF = 0x2584, FULL_BLOCK = 0x2588;

void appendf(std::string& out, const char* format, int a, int b = 0, int c = 0) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, format, a, b, c);
    out.append(text, static_cast<size_t>(n));
}

void setColour(std::string& out, bool background, int32_t colour) {
    switch (depth) {
        case CellColours::TRUECOLOUR:
            appendf(out, background ? "\x1b[48;2;%d;%d;%dm" : "\x1b[38;2;%d;%d;%dm", (colour >> 16) & 255,
                    (colour >> 8) & 255, colour & 255);
            break;
        case CellColours::TWO_FIFTY_SIX:
            appendf(out, background ? "\x1b[48;5;%dm" : "\x1b[38;5;%dm", colour);
            break;
        case CellColours::SIXTEEN:
            if (background) {
                appendf(out, "\x1b[%dm", 40 + (colour & 7));
            } else if ((colour >= 8) != penBold) {
                // Bold on or off: "0" is the one reset every ANSI terminal knows, and it
                // drops the background too.
                penBold = colour >= 8;
                appendf(out, penBold ? "\x1b[0;1;%d;%dm" : "\x1b[0;%d;%dm", 30 + (colour & 7),
                        40 + (penBg < 0 ? 0 : penBg));
                if (penBg < 0) penBg = 0;
            } else {
                appendf(out, "\x1b[%dm", 30 + (colour & 7));
            }
            break;
    }
    (background ? penBg : penFg) = colour;
}

// One cell at the cursor, with as few pen changes as its two colours allow.
void writeCell(std::string& out, const Cell& cell) {
    if (cell.top == cell.bottom) {
        if (cell.top == penBg) {
            out += ' ';
        } else if (cell.top == penFg) {
            out += "\xe2\x96\x88";  // full block
        } else if (depth == CellColours::SIXTEEN && cell.top >= 8) {
            setColour(out, false, cell.top);  // a bright colour exists only as a foreground
            out += "\xe2\x96\x88";
        } else {
            setColour(out, true, cell.top);
            out += ' ';
        }
        return;
    }
    // Upper half in the foreground, or lower half with the colours the other way round:
    // whichever needs fewer changes (and keeps a bright colour in the foreground).
    bool upper = (cell.top == penFg) + (cell.bottom == penBg) >= (cell.bottom == penFg) + (cell.top == penBg);
    if (depth == CellColours::SIXTEEN) {
        if (cell.bottom >= 8) upper = false;
        if (cell.top >= 8) upper = true;
    }
    const int32_t fg = upper ? cell.top : cell.bottom, bg = upper ? cell.bottom : cell.top;
    if (fg != penFg) setColour(out, false, fg);
    if (bg != penBg) setColour(out, true, bg);
    out += upper ? "\xe2\x96\x80" : "\xe2\x96\x84";
}

}  // namespace

bool startCells(const Placement& p, CellColours colours, std::string& error) {
    stopCells();
    place = p;
    depth = colours;
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, place.columns, place.rows);
    chafa_canvas_config_set_canvas_mode(config, colours == CellColours::TRUECOLOUR ? CHAFA_CANVAS_MODE_TRUECOLOR
                                                : colours == CellColours::TWO_FIFTY_SIX
                                                    ? CHAFA_CANVAS_MODE_INDEXED_240
                                                    : CHAFA_CANVAS_MODE_INDEXED_16_8);
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_VHALF | CHAFA_SYMBOL_TAG_SPACE |
                                                                       CHAFA_SYMBOL_TAG_SOLID));
    chafa_canvas_config_set_symbol_map(config, symbols);
    chafa_canvas_config_set_work_factor(config, 0.2f);  // half blocks leave it little to search
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    canvas = chafa_canvas_new(config);
    chafa_symbol_map_unref(symbols);
    chafa_canvas_config_unref(config);
    if (!canvas) {
        error = "libchafa could not make a canvas of " + std::to_string(place.columns) + "x" +
                std::to_string(place.rows) + " cells";
        return false;
    }
    sent.assign(static_cast<size_t>(place.columns) * place.rows, Cell{});
    now = sent;
    penFg = penBg = -1;
    penBold = false;
    return true;
}

void stopCells() {
    if (canvas) chafa_canvas_unref(canvas);
    canvas = nullptr;
}

void encodeCells(const Surface& screen, const ColourRegisters& colours, std::string& out) {
    if (lookupVersion != colours.version) {
        buildColourLookup(lookup, PixelOrder::RGBA_BYTES, colours);
        lookupVersion = colours.version;
    }
    indexedToPixels(screen.data(), SURFACE_SIZE, lookup, pixels.data());
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, reinterpret_cast<const guint8*>(pixels.data()),
                                 SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_WIDTH * 4);
    for (int y = 0; y < place.rows; ++y)
        for (int x = 0; x < place.columns; ++x) {
            const gunichar symbol = chafa_canvas_get_char_at(canvas, x, y);
            gint fg = 0, bg = 0;
            chafa_canvas_get_raw_colors_at(canvas, x, y, &fg, &bg);
            fg = fg < 0 ? 0 : fg;
            bg = bg < 0 ? 0 : bg;
            Cell& c = now[static_cast<size_t>(y) * place.columns + x];
            if (symbol == UPPER_HALF)
                c = {fg, bg};
            else if (symbol == LOWER_HALF)
                c = {bg, fg};
            else if (symbol == FULL_BLOCK)
                c = {fg, fg};
            else  // a space, or anything else: its background
                c = {bg, bg};
        }

    for (int y = 0; y < place.rows; ++y) {
        int cursor = -1;  // the column the cursor stands at in this row, when known
        for (int x = 0; x < place.columns; ++x) {
            const size_t i = static_cast<size_t>(y) * place.columns + x;
            if (now[i] == sent[i]) continue;
            if (cursor < 0)
                appendf(out, "\x1b[%d;%dH", place.row + y + 1, place.column + x + 1);
            else if (x > cursor)
                appendf(out, "\x1b[%dC", x - cursor);
            writeCell(out, now[i]);
            sent[i] = now[i];
            cursor = x + 1;
        }
    }
}
