// cell_picture.cpp -- the picture in character cells: two picture rows a cell (half
// blocks), each half the average of the picture under it, in the nearest of the colours
// the terminal takes. Each cell is kept as its top and bottom colour; a frame writes
// only the cells whose colours changed (common/sgr_cells.h writes them, as it writes
// bbstro-record's ANSI files, the pen set only when it changes). When a frame's changes
// would take more than the frame's byte budget, the cells furthest from what the
// terminal shows go first and the rest wait for the next frames. The pages' lines go
// over the picture as characters (cell_text.cpp); in 16 colours the cells are the text
// screen of text_cells.h, as bbstro-record's ANSI art has it.
#include <algorithm>
#include <cstdlib>

#include "platform/common/text_cells.h"
#include "platform/term/cell_session.h"
#include "platform/term/pictures.h"

CellSession cells;

namespace {

constexpr int PACKED_SHIFT = 21;  // CellSession::packedPixel's channels
constexpr uint64_t PACKED_MASK = (uint64_t{1} << PACKED_SHIFT) - 1;

// The colour's 8-bit channels (256 colours: xterm's cube and grey ramp, which the cells
// choose from).
std::array<int, 3> channels(int32_t colour) {
    if (cells.depth == CellColours::TRUECOLOUR) return {(colour >> 16) & 255, (colour >> 8) & 255, colour & 255};
    return xtermChannels(colour);
}

// How far a cell's colour may move before it is sent again: in 256 colours one step of
// the cube (40 levels), in truecolour 16 levels; 16 colours are sent on any change. What
// the terminal shows is never further than that from the picture, and the lights' slow
// drift over a cell costs no bytes until it shows.
int tolerance() {
    switch (cells.depth) {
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
    if (a < 0 || b < 0 || cells.depth == CellColours::SIXTEEN) return false;
    const auto x = channels(a), y = channels(b);
    for (int k = 0; k < 3; ++k)
        if (std::abs(x[k] - y[k]) > tolerance()) return false;
    return true;
}

bool unchangedToTheEye(const Cell& wanted, const Cell& shown) {
    if (wanted.code != shown.code) return false;
    if (wanted.code != 0) return wanted == shown;
    return nearColour(wanted.top, shown.top) && nearColour(wanted.bottom, shown.bottom);
}

// How wrong the terminal's colour is, in 8-bit levels of the channel furthest off; an
// unknown colour is worse than any.
int colourError(int32_t shown, int32_t wanted) {
    if (shown == wanted) return 0;
    if (shown < 0 || wanted < 0) return 256;
    if (cells.depth == CellColours::SIXTEEN) return 255;
    const auto x = channels(shown), y = channels(wanted);
    int error = 0;
    for (int k = 0; k < 3; ++k) error = std::max(error, std::abs(x[k] - y[k]));
    return error;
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
    return cells.depth == CellColours::TRUECOLOUR ? r << 16 | g << 8 | b : nearestTwoFiftySix(r, g, b);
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

// Writes the cells marked in `chosen` (and, where shorter than a cursor move, the cells
// between them as they now are), bringing `sent` and the pen up to what was written.
void writeChanges(std::string& out) {
    const Placement& p = cells.place;
    appendSgrChanges(out, cells.style, cells.pen, {p.column, p.row, p.columns, p.rows}, cells.now.data(),
                     cells.chosen.data(), cells.sent.data());
}

}  // namespace

bool startCells(const Placement& p, CellColours colours, Charset charset, size_t frameBudget, std::string& error) {
    stopCells();
    cells.withText = cellTextShown(p);
    cells.place = p;
    cells.depth = colours;
    // Eight backgrounds in 16 colours: what an ANSI terminal has.
    const SgrColours pen = colours == CellColours::TRUECOLOUR      ? SgrColours::TRUECOLOUR
                           : colours == CellColours::TWO_FIFTY_SIX ? SgrColours::TWO_FIFTY_SIX
                                                                   : SgrColours::SIXTEEN;
    cells.style = {pen, charset == Charset::CP437 ? SgrCharacters::CP437 : SgrCharacters::UTF8, SgrGaps::BY_COST};
    if (cells.place.columns <= 0 || cells.place.rows <= 0) {
        error = "no cells to draw the picture in (" + std::to_string(cells.place.columns) + "x" +
                std::to_string(cells.place.rows) + ")";
        return false;
    }
    split(SCREEN_WIDTH, cells.place.columns, cells.columnStart, cells.columnEnd);
    split(SCREEN_HEIGHT, 2 * cells.place.rows, cells.halfStart, cells.halfEnd);
    cells.rowSums.assign(static_cast<size_t>(cells.place.columns) * 4, 0);
    cells.sent.assign(static_cast<size_t>(cells.place.columns) * cells.place.rows, Cell{});
    cells.now = cells.sent;
    cells.waited.assign(cells.sent.size(), 0);
    cells.budget = frameBudget;
    cells.pen = {};
    cells.leaveLast = false;
    return true;
}

void setCellsBudget(size_t frameBudget) { cells.budget = frameBudget; }

void leaveLastCell() { cells.leaveLast = true; }

void stopCells() {}

void encodeCells(const Surface& screen, const ColourRegisters& colours, std::string& out) {
    if (cells.depth == CellColours::SIXTEEN) {
        textModeCells(screen, colours, cells.place.columns, cells.place.rows, false, cells.textScreen, cells.withText);
        for (size_t i = 0; i < cells.now.size(); ++i)
            cells.now[i] = {cells.textScreen[i].fg, cells.textScreen[i].bg, cells.textScreen[i].code};
    } else {
        drawPictureCells(screen, colours);
        if (cells.withText) {
            cellCharacters(screen, colours, cells.place, cells.depth, cells.characters);
            for (const CellCharacter& c : cells.characters) cells.now[c.cell] = {c.fg, c.bg, c.code};
        }
    }
    if (cells.leaveLast) cells.now.back() = cells.sent.back();
    sendChanges(out);
}

namespace {

void drawPictureCells(const Surface& screen, const ColourRegisters& colours) {
    if (refreshColourLookup(cells.lookup, PixelOrder::ARGB8888, colours))
        for (size_t i = 0; i < cells.packedPixel.size(); ++i) {
            const uint32_t v = cells.lookup.pixel[i];
            cells.packedPixel[i] =
                uint64_t{(v >> 16) & 255} << (2 * PACKED_SHIFT) | uint64_t{(v >> 8) & 255} << PACKED_SHIFT | (v & 255);
        }
    for (int half = 0; half < 2 * cells.place.rows; ++half) {
        std::fill(cells.rowSums.begin(), cells.rowSums.end(), 0);
        for (int y = cells.halfStart[half]; y < cells.halfEnd[half]; ++y) {
            const uint8_t* row = screen.data() + static_cast<size_t>(y) * SCREEN_WIDTH;
            uint64_t running = 0;
            for (int p = 0; p < SCREEN_WIDTH; ++p) {
                running += cells.packedPixel[row[p]];
                cells.rowPrefix[p + 1] = running;
            }
            for (int x = 0; x < cells.place.columns; ++x) {
                const uint64_t packed = cells.rowPrefix[cells.columnEnd[x]] - cells.rowPrefix[cells.columnStart[x]];
                uint32_t* sums = &cells.rowSums[4 * static_cast<size_t>(x)];
                sums[0] += static_cast<uint32_t>(packed >> (2 * PACKED_SHIFT));
                sums[1] += static_cast<uint32_t>((packed >> PACKED_SHIFT) & PACKED_MASK);
                sums[2] += static_cast<uint32_t>(packed & PACKED_MASK);
                sums[3] += static_cast<uint32_t>(cells.columnEnd[x] - cells.columnStart[x]);
            }
        }
        for (int x = 0; x < cells.place.columns; ++x) {
            const uint32_t* sums = &cells.rowSums[4 * static_cast<size_t>(x)];
            const uint32_t n = sums[3], round = sums[3] / 2;
            const int32_t colour =
                nearest(static_cast<int>((sums[0] + round) / n), static_cast<int>((sums[1] + round) / n),
                        static_cast<int>((sums[2] + round) / n));
            Cell& c = cells.now[static_cast<size_t>(half / 2) * cells.place.columns + x];
            if (half % 2 == 0)
                c = {colour, colour, 0};
            else
                c.bottom = colour;
        }
    }
}

void sendChanges(std::string& out) {
    cells.chosen.assign(cells.now.size(), 0);
    cells.order.clear();
    for (size_t i = 0; i < cells.now.size(); ++i) {
        if (unchangedToTheEye(cells.now[i], cells.sent[i])) {
            cells.waited[i] = 0;
            continue;
        }
        cells.chosen[i] = 1;
        // A cell left waiting gains a little each frame, so that none waits for ever.
        // A line's character that is not there yet is as wrong as a cell can be.
        const int error = cells.now[i].code != cells.sent[i].code
                              ? 256
                              : std::max(colourError(cells.sent[i].top, cells.now[i].top),
                                         colourError(cells.sent[i].bottom, cells.now[i].bottom));
        cells.order.emplace_back(error + 4 * cells.waited[i], static_cast<uint32_t>(i));
    }
    const size_t start = out.size();
    const SgrPen savedPen = cells.pen;
    cells.savedSent = cells.sent;
    writeChanges(out);
    if (cells.budget > 0 && out.size() - start > cells.budget && cells.order.size() > 1) {
        // Too much for one frame: the most cells, worst first, whose bytes fit (at least
        // one, so that a still picture always gets there).
        std::stable_sort(cells.order.begin(), cells.order.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        const auto tryFirst = [&](size_t n) {
            out.resize(start);
            cells.pen = savedPen;
            cells.sent = cells.savedSent;
            std::fill(cells.chosen.begin(), cells.chosen.end(), 0);
            for (size_t k = 0; k < n; ++k) cells.chosen[cells.order[k].second] = 1;
            writeChanges(out);
            return out.size() - start <= cells.budget;
        };
        // The bytes grow about as the cells: a first guess from the whole frame's bytes,
        // then a guess from each try, then halving what is left between what fits and
        // what does not.
        size_t fits = 1, tooMany = cells.order.size();  // the first fits (or is sent anyway)
        size_t n = std::clamp(cells.order.size() * cells.budget / (out.size() - start), fits, tooMany - 1);
        for (int guesses = 0; guesses < 3 && tooMany - fits > 1; ++guesses) {
            const bool fit = tryFirst(n);
            (fit ? fits : tooMany) = n;
            if (tooMany - fits <= 1) break;
            const size_t bytes = std::max<size_t>(out.size() - start, 1);
            n = std::clamp(n * cells.budget / bytes + (fit ? 1 : 0), fits + 1, tooMany - 1);
        }
        while (tooMany - fits > 1) {
            n = (fits + tooMany) / 2;
            (tryFirst(n) ? fits : tooMany) = n;
        }
        if (n != fits || out.size() - start > cells.budget) tryFirst(fits);
    }
    // A cell is only ever sent as it now is, so of those that differed, the ones left
    // waiting are those not sent.
    for (const auto& [priority, i] : cells.order)
        cells.waited[i] =
            cells.sent[i] == cells.now[i] ? 0 : static_cast<uint16_t>(std::min(cells.waited[i] + 1, 0xffff));
}

}  // namespace
