// cells_yardstick.cpp -- the cells as they were drawn before they averaged the picture
// themselves: libchafa's canvas with its default threads (some twenty made a frame),
// the same pen and budget. The benchmark's yardstick for what a caller's cells cost.
#include <chafa.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "cells_yardstick.h"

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
std::vector<uint16_t> waited;  // frames a cell has been left wrong for the budget
size_t budget;                 // bytes a frame; 0: no limit
ColourLookup lookup;
std::array<uint32_t, SURFACE_SIZE> pixels;

// The pen as the terminal has it; -1 when unknown.
int32_t penFg, penBg;
bool penBold;  // 16 colours: bright foregrounds are bold, as ANSI terminals show them

constexpr gunichar UPPER_HALF = 0x2580, LOWER_HALF = 0x2584, FULL_BLOCK = 0x2588;

// The three blocks as the terminal takes them.
struct Glyphs {
    const char *upper, *lower, *full;
    int size;  // bytes a block
};
constexpr Glyphs UTF8_GLYPHS = {"\xe2\x96\x80", "\xe2\x96\x84", "\xe2\x96\x88", 3};
constexpr Glyphs CP437_GLYPHS = {"\xdf", "\xdc", "\xdb", 1};
const Glyphs* glyphs = &UTF8_GLYPHS;

void appendf(std::string& out, const char* format, int a, int b = 0) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, format, a, b);
    out.append(text, static_cast<size_t>(n));
}

// The pen to (fg, bg) in one SGR sequence, with only what differs. -1 leaves a colour as
// it is.
void setPen(std::string& out, int32_t fg, int32_t bg) {
    if (fg < 0) fg = penFg;
    if (bg < 0) bg = penBg;
    if (fg == penFg && bg == penBg) return;
    char params[64];
    int n = 0;
    const auto add = [&](const char* format, int a, int b, int c) {
        if (n > 0) params[n++] = ';';
        n += std::snprintf(params + n, sizeof params - static_cast<size_t>(n), format, a, b, c);
    };
    switch (depth) {
        case CellColours::TRUECOLOUR:
            if (fg != penFg) add("38;2;%d;%d;%d", (fg >> 16) & 255, (fg >> 8) & 255, fg & 255);
            if (bg != penBg) add("48;2;%d;%d;%d", (bg >> 16) & 255, (bg >> 8) & 255, bg & 255);
            break;
        case CellColours::TWO_FIFTY_SIX:
            if (fg != penFg) add("38;5;%d", fg, 0, 0);
            if (bg != penBg) add("48;5;%d", bg, 0, 0);
            break;
        case CellColours::SIXTEEN:
            if (fg != penFg && fg >= 0 && ((fg >= 8) != penBold || penFg < 0)) {
                // Bold on or off: "0" is the one reset every ANSI terminal knows, so both
                // colours follow it.
                penBold = fg >= 8;
                add(penBold ? "0;1;%d;%d" : "0;%d;%d", 30 + (fg & 7), 40 + ((bg < 0 ? 0 : bg) & 7), 0);
                if (bg < 0) bg = 0;
            } else {
                if (fg != penFg) add("%d", 30 + (fg & 7), 0, 0);
                if (bg != penBg) add("%d", 40 + (bg & 7), 0, 0);
            }
            break;
    }
    out += "\x1b[";
    out.append(params, static_cast<size_t>(n));
    out += 'm';
    penFg = fg;
    penBg = bg;
}

// One cell at the cursor, with as few pen changes as its two colours allow.
void writeCell(std::string& out, const Cell& cell) {
    if (cell.top == cell.bottom) {
        const bool brightOnly = depth == CellColours::SIXTEEN && cell.top >= 8;  // exists only as a foreground
        if (cell.top == penBg && !brightOnly) {
            out += ' ';
        } else if (cell.top == penFg || brightOnly) {
            setPen(out, cell.top, -1);
            out += glyphs->full;
        } else {
            setPen(out, -1, cell.top);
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
    setPen(out, upper ? cell.top : cell.bottom, upper ? cell.bottom : cell.top);
    out += upper ? glyphs->upper : glyphs->lower;
}

// The colour's 8-bit channels (256 colours: xterm's cube and grey ramp, which libchafa
// chooses from).
std::array<int, 3> channels(int32_t colour) {
    if (depth == CellColours::TRUECOLOUR) return {(colour >> 16) & 255, (colour >> 8) & 255, colour & 255};
    return xtermChannels(colour);
}

// How far a cell's colour may move before it is sent again: in 256 colours one step of
// the cube (40 levels), in truecolour 16 levels; 16 colours are sent on any change. What
// the terminal shows is never further than that from the picture, and the lights' slow
// drift over a cell costs no bytes until it shows.
int tolerance() {
    switch (depth) {
        case CellColours::TRUECOLOUR:
            return 16;
        case CellColours::TWO_FIFTY_SIX:
            return 40;
        case CellColours::SIXTEEN:
            break;
    }
    return 0;
}

bool nearColour(int32_t a, int32_t b) {
    if (a == b) return true;
    if (a < 0 || b < 0 || depth == CellColours::SIXTEEN) return false;
    const auto x = channels(a), y = channels(b);
    for (int k = 0; k < 3; ++k)
        if (std::abs(x[k] - y[k]) > tolerance()) return false;
    return true;
}

bool unchangedToTheEye(const Cell& now, const Cell& sent) {
    return nearColour(now.top, sent.top) && nearColour(now.bottom, sent.bottom);
}

// How wrong the terminal's colour is, in 8-bit levels of the channel furthest off; an
// unknown colour is worse than any.
int colourError(int32_t shown, int32_t wanted) {
    if (shown == wanted) return 0;
    if (shown < 0 || wanted < 0) return 256;
    if (depth == CellColours::SIXTEEN) return 255;
    const auto x = channels(shown), y = channels(wanted);
    int error = 0;
    for (int k = 0; k < 3; ++k) error = std::max(error, std::abs(x[k] - y[k]));
    return error;
}

// Cells left as they were between two that change: written again (as they now are) when
// that is shorter than moving the cursor over them, which it is when the pen fits them.
bool rewriteGap(std::string& out, const Cell* gap, Cell* gapSent, int count) {
    const int move = count < 10 ? 4 : 5;  // ESC [ n C
    int cost = 0;
    for (int k = 0; k < count; ++k) {
        const Cell& c = gap[k];
        if (c.top == c.bottom && c.top == penBg)
            cost += 1;  // a space
        else if ((c.top == penFg && c.bottom == penBg) || (c.top == penBg && c.bottom == penFg) ||
                 (c.top == c.bottom && c.top == penFg))
            cost += glyphs->size;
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

// Writes the cells marked in `chosen` that differ to the eye (and, where shorter than a
// cursor move, the cells between them as they now are), updating `sent` and the pen.
void writeChanges(std::string& out, const std::vector<uint8_t>& chosen) {
    for (int y = 0; y < place.rows; ++y) {
        int cursor = -1;  // the column the cursor stands at in this row, when known
        for (int x = 0; x < place.columns; ++x) {
            const size_t i = static_cast<size_t>(y) * place.columns + x;
            if (!chosen[i]) continue;
            if (cursor < 0)
                appendf(out, "\x1b[%d;%dH", place.row + y + 1, place.column + x + 1);
            else if (x > cursor && !rewriteGap(out, &now[i - (x - cursor)], &sent[i - (x - cursor)], x - cursor))
                appendf(out, "\x1b[%dC", x - cursor);
            writeCell(out, now[i]);
            sent[i] = now[i];
            cursor = x + 1;
        }
    }
}

}  // namespace

bool yardstickStartCells(const Placement& p, CellColours colours, Charset charset, size_t frameBudget,
                         std::string& error) {
    yardstickStopCells();
    glyphs = charset == Charset::CP437 ? &CP437_GLYPHS : &UTF8_GLYPHS;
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
    waited.assign(sent.size(), 0);
    budget = frameBudget;
    penFg = penBg = -1;
    penBold = false;
    return true;
}

void yardstickStopCells() {
    if (canvas) chafa_canvas_unref(canvas);
    canvas = nullptr;
}

void yardstickEncodeCells(const Surface& screen, const ColourRegisters& colours, std::string& out) {
    refreshColourLookup(lookup, PixelOrder::RGBA_BYTES, colours);
    indexedToPixels(screen.data(), SURFACE_SIZE, lookup.pixel, pixels.data());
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

    std::vector<uint8_t> chosen(now.size());
    std::vector<std::pair<int, uint32_t>> order;  // (priority, cell) of the cells to send
    for (size_t i = 0; i < now.size(); ++i) {
        if (unchangedToTheEye(now[i], sent[i])) continue;
        chosen[i] = 1;
        // A cell left waiting gains a little each frame, so that none waits for ever.
        const int error = std::max(colourError(sent[i].top, now[i].top), colourError(sent[i].bottom, now[i].bottom));
        order.emplace_back(error + 4 * waited[i], static_cast<uint32_t>(i));
    }
    const size_t start = out.size();
    const int32_t savedFg = penFg, savedBg = penBg;
    const bool savedBold = penBold;
    const std::vector<Cell> savedSent = sent;
    writeChanges(out, chosen);
    if (budget > 0 && out.size() - start > budget && order.size() > 1) {
        // Too much for one frame: the most cells, worst first, whose bytes fit (at least
        // one, so that a still picture always gets there).
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        const auto tryFirst = [&](size_t n) {
            out.resize(start);
            penFg = savedFg;
            penBg = savedBg;
            penBold = savedBold;
            sent = savedSent;
            std::fill(chosen.begin(), chosen.end(), 0);
            for (size_t k = 0; k < n; ++k) chosen[order[k].second] = 1;
            writeChanges(out, chosen);
            return out.size() - start <= budget;
        };
        size_t fits = 1, tooMany = order.size();  // bisect: the first fits (or is sent anyway)
        while (tooMany - fits > 1) {
            const size_t n = (fits + tooMany) / 2;
            (tryFirst(n) ? fits : tooMany) = n;
        }
        tryFirst(fits);
    }
    for (size_t i = 0; i < now.size(); ++i)
        waited[i] = unchangedToTheEye(now[i], sent[i]) ? 0 : static_cast<uint16_t>(std::min(waited[i] + 1, 0xffff));
}
