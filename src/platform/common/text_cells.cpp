// text_cells.cpp -- the text mode's colours, the half cells' colour rule, the page the
// screen shows and its lines placed in cells.
#include "platform/common/text_cells.h"

#include <algorithm>

#include "platform/platform.h"
#include "text/glyphs.h"

// Turns a frame of palette indices into the cells of a text screen. textModeCells drives the work:
// halfCellColours averages the pixels under each half cell and picks the nearest colour from this
// table, then shownPage tells which page is on the screen, pageLinesInCells places its lines and
// textPen gives their colours. The half cells come first because the characters overwrite them. A
// colour's number is its index here, and entry k + 8 is the bright counterpart of entry k, so
// subtracting 8 darkens a colour.
const std::array<std::array<uint8_t, 3>, TEXT_COLOURS> TEXT_MODE_COLOURS = {{
    {0x00, 0x00, 0x00},
    {0xAA, 0x00, 0x00},
    {0x00, 0xAA, 0x00},
    {0xAA, 0x55, 0x00},
    {0x00, 0x00, 0xAA},
    {0xAA, 0x00, 0xAA},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0xFF, 0x55, 0x55},
    {0x55, 0xFF, 0x55},
    {0xFF, 0xFF, 0x55},
    {0x55, 0x55, 0xFF},
    {0xFF, 0x55, 0xFF},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0xFF, 0xFF},
}};

int nearestTextColour(int red, int green, int blue, int count) {
    int best = 0;
    // Negative means no candidate yet, so the first colour is taken whatever its distance.
    long bestDistance = -1;
    for (int k = 0; k < count; ++k) {
        const auto& c = TEXT_MODE_COLOURS[k];
        const long distance = redmeanDistance(red, green, blue, c[0], c[1], c[2]);
        // Strictly less: on a tie the lower number stays.
        if (bestDistance < 0 || distance < bestDistance) {
            best = k;
            bestDistance = distance;
        }
    }
    return best;
}

namespace {

// Where cell k of n starts over a side of `length` pixels, and the next one: at least one.
struct Span {
    int from, to;
};
// Multiplying before dividing makes neighbouring spans meet without gaps even when n does not
// divide the length: 3 spans over 200 pixels are 0-66, 66-133 and 133-200. When n exceeds the
// length some spans would be empty; they are widened to one pixel, which a neighbour then shares.
Span spanOf(int k, int n, int length) {
    const int from = k * length / n;
    const int to = (k + 1) * length / n;
    return {from, to > from ? to : from + 1};
}

}  // namespace

void halfCellColours(const Surface& screen, const ColourRegisters& colours, int columns, int rows,
                     std::vector<uint8_t>& halves) {
    // The registers are expanded once a call, so the pixel loop only looks colours up by index.
    std::array<std::array<int, 3>, 256> rgb;
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k) rgb[i][k] = expandLevel(colours.level[3 * i + k]);
    const int halfRows = 2 * rows;
    halves.resize(static_cast<size_t>(halfRows) * columns);
    // Sums a column span at a time over each half row's pixel rows; the rule is applied
    // once a half. Colours seen in a row of the same half are common: a small cache of the
    // last mean saves the sixteen distances where the relief is flat.
    std::vector<std::array<int, 3>> sums(static_cast<size_t>(columns));
    std::vector<Span> across(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) across[c] = spanOf(c, columns, SCREEN_WIDTH);
    // No real mean is negative, so the first half always misses the cache. The cache may carry
    // over from one half row to the next because the colour depends on the mean alone.
    int lastMean[3] = {-1, -1, -1}, lastColour = 0;
    for (int h = 0; h < halfRows; ++h) {
        const Span down = spanOf(h, halfRows, SCREEN_HEIGHT);
        for (auto& s : sums) s = {0, 0, 0};
        for (int y = down.from; y < down.to && y < SCREEN_HEIGHT; ++y) {
            const uint8_t* row = &screen[static_cast<size_t>(y) * SCREEN_WIDTH];
            for (int c = 0; c < columns; ++c) {
                auto& s = sums[c];
                for (int x = across[c].from; x < across[c].to && x < SCREEN_WIDTH; ++x) {
                    const auto& p = rgb[row[x]];
                    s[0] += p[0];
                    s[1] += p[1];
                    s[2] += p[2];
                }
            }
        }
        for (int c = 0; c < columns; ++c) {
            const int width = std::min(across[c].to, SCREEN_WIDTH) - across[c].from;
            const int height = std::min(down.to, SCREEN_HEIGHT) - down.from;
            const int count = width * height;
            int mean[3];
            // Adding half the count rounds to the nearest level instead of down: a sum of 10 over
            // 4 pixels gives (10 + 2) / 4 = 3.
            for (int k = 0; k < 3; ++k) mean[k] = count > 0 ? (sums[c][k] + count / 2) / count : 0;
            if (mean[0] != lastMean[0] || mean[1] != lastMean[1] || mean[2] != lastMean[2]) {
                lastColour = nearestTextColour(mean[0], mean[1], mean[2]);
                for (int k = 0; k < 3; ++k) lastMean[k] = mean[k];
            }
            halves[static_cast<size_t>(h) * columns + c] = static_cast<uint8_t>(lastColour);
        }
    }
}

namespace {

// Every glyph pixel of the page's lines is TEXT_COLOUR on the screen (rows that
// presentFrame does not show are not asked about). A glyph row at a time: its pixels that
// are not TEXT_COLOUR as bits like the glyph's (the leftmost highest), against the glyph.
bool showsPage(const Surface& screen, TextPage page) {
    const uint8_t* font = romFont8x8();
    for (const TextLine* line : page) {
        // A line record holds x in units of two pixels, then y, then its characters up to a zero
        // or MAX_LINE_CHARS.
        const int x0 = 2 * line[0], y0 = line[1];
        for (int k = 0; k < MAX_LINE_CHARS && line[2 + k]; ++k) {
            const int x = x0 + GLYPH_SIZE * k;
            if (x >= SCREEN_WIDTH) break;  // the rest of the line is off the screen too
            // A glyph cut by the right edge is compared only in its visible columns: at x = 316 of
            // 320 the width is 4, so bits 7 to 4 can be set in `other` and the hidden columns
            // never count as a mismatch.
            const int width = std::min(GLYPH_SIZE, SCREEN_WIDTH - x);
            const uint8_t* glyph = font + 8 * line[2 + k];
            for (int j = 0; j < GLYPH_SIZE; ++j) {
                // The extra -1 follows presentFrame, which shows the text one row above where it
                // was drawn.
                const int y = y0 + j - 1;
                if (y < 1 || y > SCREEN_HEIGHT - 2 || glyph[j] == 0) continue;
                const uint8_t* pixels = &screen[static_cast<size_t>(y) * SCREEN_WIDTH + x];
                unsigned other = 0;
                for (int i = 0; i < width; ++i) other |= unsigned{pixels[i] != TEXT_COLOUR} << (7 - i);
                // Only pixels the glyph sets matter; TEXT_COLOUR elsewhere in the cell is no
                // mismatch.
                if ((glyph[j] & other) != 0) return false;
            }
        }
    }
    return true;
}

}  // namespace

// pageA is tried first, so it is the answer if both pages match.
const TextPage* shownPage(const Surface& screen) {
    if (showsPage(screen, pageA)) return &pageA;
    if (showsPage(screen, pageB)) return &pageB;
    return nullptr;
}

std::vector<CellLine> pageLinesInCells(TextPage page, int columns, int rows) {
    std::vector<CellLine> lines;
    std::vector<bool> taken(static_cast<size_t>(rows));
    for (const TextLine* line : page) {
        int length = 0;
        while (length < MAX_LINE_CHARS && line[2 + length]) ++length;
        int first = 0, last = length - 1;
        while (first < length && line[2 + first] == ' ') ++first;
        while (last >= first && line[2 + last] == ' ') --last;
        // Holds for a line of spaces and for an empty one, where last starts at -1.
        if (first > last) continue;
        // The glyphs' rows on the screen are y - 1 .. y + 6: their middle is y + 3.
        const int row = (line[1] + 3) * rows / SCREEN_HEIGHT;
        // The first line in page order keeps the row. A line too low for the picture is dropped:
        // with 25 rows, y = 197 gives 200 * 25 / 200 = 25, one past the last row.
        if (row < 0 || row >= rows || taken[row]) continue;
        taken[row] = true;
        CellLine cells;
        cells.row = row;
        const int n = last - first + 1;
        // Cutting the text to `columns` also keeps columns - count from going negative, which the
        // clamp below needs for its upper bound.
        cells.text.assign(line + 2 + first, line + 2 + first + std::min(n, columns));
        const int count = static_cast<int>(cells.text.size());
        // The text's middle, in half pixels: 2x + 8 (first + last + 1); its column there,
        // less half the characters, rounded.
        const long middle = 2L * 2 * line[0] + 8L * (first + last + 1);
        // For example, ten characters from x = 80 have their middle at 240 half pixels; in 80
        // columns that gives (19200 - 3200 + 320) / 640 = 25, which is column 30 less five
        // characters.
        const long start = (middle * columns - 320L * count + 320) / 640;
        cells.column = static_cast<int>(std::clamp(start, 0L, static_cast<long>(columns - count)));
        lines.push_back(std::move(cells));
    }
    return lines;
}

// The code is left 0 here, so the caller has to put in a character before the cell reads as text.
// A register's three levels start at 3 * index and are expanded to 8 bits before the rule is
// applied.
TextCell textPen(const ColourRegisters& colours, int count) {
    const auto colourOf = [&](int index) {
        const uint8_t* level = &colours.level[3 * index];
        return static_cast<uint8_t>(
            nearestTextColour(expandLevel(level[0]), expandLevel(level[1]), expandLevel(level[2]), count));
    };
    return {0, colourOf(TEXT_COLOUR), colourOf(SHADOW_COLOUR)};
}

void textModeCells(const Surface& screen, const ColourRegisters& colours, int columns, int rows, bool brightBackgrounds,
                   std::vector<TextCell>& cells, bool withText) {
    std::vector<uint8_t> halves;
    halfCellColours(screen, colours, columns, rows, halves);
    cells.resize(static_cast<size_t>(columns) * rows);
    // Leaves colours alone when bright backgrounds are allowed; otherwise 12 becomes 4, and 0 to 7
    // stay as they are.
    const auto dark = [&](uint8_t c) {
        return static_cast<uint8_t>(!brightBackgrounds && c >= DARK_TEXT_COLOURS ? c - DARK_TEXT_COLOURS : c);
    };
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const uint8_t top = halves[static_cast<size_t>(2 * y) * columns + x];
            uint8_t bottom = halves[static_cast<size_t>(2 * y + 1) * columns + x];
            // Only a pair of different bright halves loses brightness: top 12 over bottom 9
            // becomes 12 over 1. Equal halves, or a bright bottom under a dark top, are kept, so a
            // cell drawn from these may still have a bright `bg`.
            if (top != bottom && top >= DARK_TEXT_COLOURS) bottom = dark(bottom);
            cells[static_cast<size_t>(y) * columns + x] = {0, top, bottom};
        }
    const TextPage* page = withText ? shownPage(screen) : nullptr;
    if (!page) return;
    TextCell pen = textPen(colours);
    pen.bg = dark(pen.bg);
    // No bounds check is needed here: pageLinesInCells returns only rows inside the picture and
    // columns that leave room for the whole text.
    for (const CellLine& line : pageLinesInCells(*page, columns, rows))
        for (size_t k = 0; k < line.text.size(); ++k)
            cells[static_cast<size_t>(line.row) * columns + line.column + static_cast<int>(k)] = {line.text[k], pen.fg,
                                                                                                  pen.bg};
}

// Indexed by the byte itself. Bytes 1 to 31 map to the pictures the font draws, not to control
// codes: byte 1 is U+263A. Bytes 0x20 to 0x7E are plain ASCII, while 0x7F is U+2302.
const std::array<uint16_t, 256> CP437_UNICODE = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A,
    0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190,
    0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029,
    0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045,
    0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061,
    0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D,
    0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
    0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564,
    0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};
