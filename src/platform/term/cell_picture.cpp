// cell_picture.cpp -- the picture in character cells: two picture rows a cell (half
// blocks), each half the average of the picture under it, in the nearest of the colours
// the terminal takes. Each cell is kept as its top and bottom
// colour; a frame writes only the cells whose colours changed, and sets the pen only
// when it changes. When a frame's changes would take more than the frame's byte budget,
// the cells furthest from what the terminal shows go first and the rest wait for the
// next frames. The pages' lines go over the picture as characters (cell_text.cpp); in 16
// colours the cells are the text screen of text_cells.h, as bbstro-record's ANSI art has it.
#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "platform/common/text_cells.h"
#include "platform/term/pictures.h"

namespace {

struct Cell {
    int32_t top = -1, bottom = -1;  // -1: unknown (the screen was cleared)
    uint8_t code = 0;               // a line's character (top: its colour, bottom: its background); 0: half blocks
    bool operator==(const Cell&) const = default;
};

Placement place;
// The picture's pixels under each column and each half row of cells: [start, end).
std::vector<int> columnStart, columnEnd, halfStart, halfEnd;
std::vector<uint32_t> rowSums;  // a half row's sums of red, green, blue and pixels, a column each
CellColours depth;
std::vector<Cell> sent;  // what the terminal shows
std::vector<Cell> now;
std::vector<uint16_t> waited;  // frames a cell has been left wrong for the budget
// A frame's choice of cells to write and what the terminal showed before it: kept from
// frame to frame so that a frame allocates nothing.
std::vector<uint8_t> chosen;
std::vector<std::pair<int, uint32_t>> order;  // (priority, cell) of the cells to send
std::vector<Cell> savedSent;
size_t budget;  // bytes a frame; 0: no limit
ColourLookup lookup;
// The lookup's colours with their channels apart in one word, 21 bits each (red highest),
// so that a pixel adds to all three sums in one addition: a row of 320 pixels of 255
// takes 17 bits. A row's running sums of them from its left edge (rowPrefix[p]: pixels
// 0..p-1; rowPrefix[0] stays 0) give any column's sums in one subtraction.
std::array<uint64_t, 256> packedPixel;
std::array<uint64_t, SCREEN_WIDTH + 1> rowPrefix;
constexpr int PACKED_SHIFT = 21;
constexpr uint64_t PACKED_MASK = (uint64_t{1} << PACKED_SHIFT) - 1;

// The pen as the terminal has it; -1 when unknown.
int32_t penFg, penBg;
bool penBold;  // 16 colours: bright foregrounds are bold, as ANSI terminals show them

// The three blocks as the terminal takes them.
struct Glyphs {
    const char *upper, *lower, *full;
    int size;  // bytes a block
};
constexpr Glyphs UTF8_GLYPHS = {"\xe2\x96\x80", "\xe2\x96\x84", "\xe2\x96\x88", 3};
constexpr Glyphs CP437_GLYPHS = {"\xdf", "\xdc", "\xdb", 1};
const Glyphs* glyphs = &UTF8_GLYPHS;
Charset cellCharset = Charset::UTF8;
bool withText;  // the lines as characters at this placement
std::vector<TextCell> textScreen;
std::vector<CellCharacter> characters;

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
    if (fg < 0) fg = penFg;
    if (bg < 0) bg = penBg;
    if (fg == penFg && bg == penBg) return;
    out += "\x1b[";
    bool first = true;
    const auto add = [&](std::initializer_list<int> numbers) {
        for (const int number : numbers) {
            if (!first) out += ';';
            first = false;
            appendNumber(out, number);
        }
    };
    switch (depth) {
        case CellColours::TRUECOLOUR:
            if (fg != penFg) add({38, 2, (fg >> 16) & 255, (fg >> 8) & 255, fg & 255});
            if (bg != penBg) add({48, 2, (bg >> 16) & 255, (bg >> 8) & 255, bg & 255});
            break;
        case CellColours::TWO_FIFTY_SIX:
            if (fg != penFg) add({38, 5, fg});
            if (bg != penBg) add({48, 5, bg});
            break;
        case CellColours::SIXTEEN:
            if (fg != penFg && fg >= 0 && ((fg >= 8) != penBold || penFg < 0)) {
                // Bold on or off: "0" is the one reset every ANSI terminal knows, so both
                // colours follow it.
                penBold = fg >= 8;
                add({0});
                if (penBold) add({1});
                add({30 + (fg & 7), 40 + ((bg < 0 ? 0 : bg) & 7)});
                if (bg < 0) bg = 0;
            } else {
                if (fg != penFg) add({30 + (fg & 7)});
                if (bg != penBg) add({40 + (bg & 7)});
            }
            break;
    }
    out += 'm';
    penFg = fg;
    penBg = bg;
}

// One cell at the cursor, with as few pen changes as its two colours allow.
void writeCell(std::string& out, const Cell& cell) {
    if (cell.code != 0) {
        setPen(out, cell.top, cell.bottom);
        appendCellCharacter(out, cell.code, cellCharset);
        return;
    }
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

// The colour's 8-bit channels (256 colours: xterm's cube and grey ramp, which the cells
// choose from).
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
    if (now.code != sent.code) return false;
    if (now.code != 0) return now == sent;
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
        if (c.code != 0) return false;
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
void writeChanges(std::string& out) {
    for (int y = 0; y < place.rows; ++y) {
        int cursor = -1;  // the column the cursor stands at in this row, when known
        for (int x = 0; x < place.columns; ++x) {
            const size_t i = static_cast<size_t>(y) * place.columns + x;
            if (!chosen[i]) continue;
            if (cursor < 0) {
                moveTo(out, place.row + y, place.column + x);
            } else if (x > cursor && !rewriteGap(out, &now[i - (x - cursor)], &sent[i - (x - cursor)], x - cursor)) {
                out += "\x1b[";
                appendNumber(out, x - cursor);
                out += 'C';
            }
            writeCell(out, now[i]);
            sent[i] = now[i];
            cursor = x + 1;
        }
    }
}

int distance(int r, int g, int b, int r2, int g2, int b2) {
    return (r - r2) * (r - r2) + (g - g2) * (g - g2) + (b - b2) * (b - b2);
}

// xterm's 256 colours above the first 16: the 6x6x6 cube and the 24 greys. The cube's
// level for each 8-bit channel and the grey for each sum of the three are tables, as
// testing the ranges half by half over a changing picture mispredicted many branches.
int nearestTwoFiftySix(int r, int g, int b) {
    static constexpr int CUBE[6] = {0, 95, 135, 175, 215, 255};
    static constexpr auto LEVEL = [] {
        std::array<uint8_t, 256> level{};
        for (int v = 0; v < 256; ++v) level[v] = static_cast<uint8_t>(v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40);
        return level;
    }();
    static constexpr auto GREY = [] {
        std::array<uint8_t, 3 * 255 + 1> grey{};
        for (int sum = 0; sum < 3 * 255 + 1; ++sum)
            grey[sum] = static_cast<uint8_t>(std::clamp((sum / 3 - 3) / 10, 0, 23));
        return grey;
    }();
    const int lr = LEVEL[r], lg = LEVEL[g], lb = LEVEL[b];
    const int cube = 16 + 36 * lr + 6 * lg + lb;
    const int grey = GREY[r + g + b];
    const int greyLevel = 8 + 10 * grey;
    return distance(r, g, b, greyLevel, greyLevel, greyLevel) < distance(r, g, b, CUBE[lr], CUBE[lg], CUBE[lb])
               ? 232 + grey
               : cube;
}

// The picture's colours for truecolour and 256 colours (16 colours are the text screen's).
int32_t nearest(int r, int g, int b) {
    return depth == CellColours::TRUECOLOUR ? r << 16 | g << 8 | b : nearestTwoFiftySix(r, g, b);
}

// Splits `size` picture pixels among `parts`: each part's first pixel and the one after
// its last, at least one pixel each.
void split(int size, int parts, std::vector<int>& start, std::vector<int>& end) {
    start.resize(static_cast<size_t>(parts));
    end.resize(static_cast<size_t>(parts));
    for (int k = 0; k < parts; ++k) {
        start[k] = std::min(k * size / parts, size - 1);
        end[k] = std::max((k + 1) * size / parts, start[k] + 1);
    }
}

void drawPictureCells(const Surface& screen, const ColourRegisters& colours);
void sendChanges(std::string& out);

}  // namespace

bool startCells(const Placement& p, CellColours colours, Charset charset, size_t frameBudget, std::string& error) {
    stopCells();
    glyphs = charset == Charset::CP437 ? &CP437_GLYPHS : &UTF8_GLYPHS;
    cellCharset = charset;
    withText = cellTextShown(p);
    place = p;
    depth = colours;
    if (place.columns <= 0 || place.rows <= 0) {
        error = "no cells to draw the picture in (" + std::to_string(place.columns) + "x" + std::to_string(place.rows) +
                ")";
        return false;
    }
    split(SCREEN_WIDTH, place.columns, columnStart, columnEnd);
    split(SCREEN_HEIGHT, 2 * place.rows, halfStart, halfEnd);
    rowSums.assign(static_cast<size_t>(place.columns) * 4, 0);
    sent.assign(static_cast<size_t>(place.columns) * place.rows, Cell{});
    now = sent;
    waited.assign(sent.size(), 0);
    budget = frameBudget;
    penFg = penBg = -1;
    penBold = false;
    return true;
}

void stopCells() {}

void encodeCells(const Surface& screen, const ColourRegisters& colours, std::string& out) {
    if (depth == CellColours::SIXTEEN) {
        textModeCells(screen, colours, place.columns, place.rows, false, textScreen, withText);
        for (size_t i = 0; i < now.size(); ++i) now[i] = {textScreen[i].fg, textScreen[i].bg, textScreen[i].code};
    } else {
        drawPictureCells(screen, colours);
        if (withText) {
            cellCharacters(screen, colours, place, depth, characters);
            for (const CellCharacter& c : characters) now[c.cell] = {c.fg, c.bg, c.code};
        }
    }
    sendChanges(out);
}

namespace {

void drawPictureCells(const Surface& screen, const ColourRegisters& colours) {
    if (refreshColourLookup(lookup, PixelOrder::ARGB8888, colours))
        for (size_t i = 0; i < packedPixel.size(); ++i) {
            const uint32_t v = lookup.pixel[i];
            packedPixel[i] =
                uint64_t{(v >> 16) & 255} << (2 * PACKED_SHIFT) | uint64_t{(v >> 8) & 255} << PACKED_SHIFT | (v & 255);
        }
    for (int half = 0; half < 2 * place.rows; ++half) {
        std::fill(rowSums.begin(), rowSums.end(), 0);
        for (int y = halfStart[half]; y < halfEnd[half]; ++y) {
            const uint8_t* row = screen.data() + static_cast<size_t>(y) * SCREEN_WIDTH;
            uint64_t running = 0;
            for (int p = 0; p < SCREEN_WIDTH; ++p) {
                running += packedPixel[row[p]];
                rowPrefix[p + 1] = running;
            }
            for (int x = 0; x < place.columns; ++x) {
                const uint64_t packed = rowPrefix[columnEnd[x]] - rowPrefix[columnStart[x]];
                uint32_t* sums = &rowSums[4 * static_cast<size_t>(x)];
                sums[0] += static_cast<uint32_t>(packed >> (2 * PACKED_SHIFT));
                sums[1] += static_cast<uint32_t>((packed >> PACKED_SHIFT) & PACKED_MASK);
                sums[2] += static_cast<uint32_t>(packed & PACKED_MASK);
                sums[3] += static_cast<uint32_t>(columnEnd[x] - columnStart[x]);
            }
        }
        for (int x = 0; x < place.columns; ++x) {
            const uint32_t* sums = &rowSums[4 * static_cast<size_t>(x)];
            const uint32_t n = sums[3], round = sums[3] / 2;
            const int32_t colour =
                nearest(static_cast<int>((sums[0] + round) / n), static_cast<int>((sums[1] + round) / n),
                        static_cast<int>((sums[2] + round) / n));
            Cell& c = now[static_cast<size_t>(half / 2) * place.columns + x];
            if (half % 2 == 0)
                c = {colour, colour, 0};
            else
                c.bottom = colour;
        }
    }
}

void sendChanges(std::string& out) {
    chosen.assign(now.size(), 0);
    order.clear();
    for (size_t i = 0; i < now.size(); ++i) {
        if (unchangedToTheEye(now[i], sent[i])) {
            waited[i] = 0;
            continue;
        }
        chosen[i] = 1;
        // A cell left waiting gains a little each frame, so that none waits for ever.
        // A line's character that is not there yet is as wrong as a cell can be.
        const int error = now[i].code != sent[i].code ? 256
                                                      : std::max(colourError(sent[i].top, now[i].top),
                                                                 colourError(sent[i].bottom, now[i].bottom));
        order.emplace_back(error + 4 * waited[i], static_cast<uint32_t>(i));
    }
    const size_t start = out.size();
    const int32_t savedFg = penFg, savedBg = penBg;
    const bool savedBold = penBold;
    savedSent = sent;
    writeChanges(out);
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
            writeChanges(out);
            return out.size() - start <= budget;
        };
        // The bytes grow about as the cells: a first guess from the whole frame's bytes,
        // then a guess from each try, then halving what is left between what fits and
        // what does not.
        size_t fits = 1, tooMany = order.size();  // the first fits (or is sent anyway)
        size_t n = std::clamp(order.size() * budget / (out.size() - start), fits, tooMany - 1);
        for (int guesses = 0; guesses < 3 && tooMany - fits > 1; ++guesses) {
            const bool fit = tryFirst(n);
            (fit ? fits : tooMany) = n;
            if (tooMany - fits <= 1) break;
            const size_t bytes = std::max<size_t>(out.size() - start, 1);
            n = std::clamp(n * budget / bytes + (fit ? 1 : 0), fits + 1, tooMany - 1);
        }
        while (tooMany - fits > 1) {
            n = (fits + tooMany) / 2;
            (tryFirst(n) ? fits : tooMany) = n;
        }
        if (n != fits || out.size() - start > budget) tryFirst(fits);
    }
    // A cell is only ever sent as it now is, so of those that differed, the ones left
    // waiting are those not sent.
    for (const auto& [priority, i] : order)
        waited[i] = sent[i] == now[i] ? 0 : static_cast<uint16_t>(std::min(waited[i] + 1, 0xffff));
}

}  // namespace
