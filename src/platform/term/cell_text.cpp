// cell_text.cpp -- the pages' lines as characters over the cells' picture: which sizes
// get them, their cells and colours in each depth.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/common/text_cells.h"
#include "platform/term/pictures.h"

namespace {

CellText textChoice = CellText::AUTO;

// The nearest of xterm's 240 by the same distance as the 16 colours' rule (every one
// tried, for the text and its shadow, when their registers change).
int32_t nearestOf240(int red, int green, int blue) {
    int32_t best = 16;
    long bestDistance = -1;
    for (int32_t index = 16; index < 256; ++index) {
        const auto [r, g, b] = xtermChannels(index);
        const long distance = redmeanDistance(red, green, blue, r, g, b);
        if (bestDistance < 0 || distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return best;
}

// 256 colours or truecolour: 16 colours are the text screen's (textModeCells), pen and all.
int32_t colourIn(CellColours depth, const ColourRegisters& colours, int index) {
    const uint8_t* level = &colours.level[3 * index];
    const int r = expandLevel(level[0]), g = expandLevel(level[1]), b = expandLevel(level[2]);
    return depth == CellColours::TRUECOLOUR ? (r << 16) | (g << 8) | b : nearestOf240(r, g, b);
}

// The lines' colours as last chosen and what they were chosen from: they change only with
// the text's and the shadow's registers (or the depth), so a frame seldom searches again.
struct LinePen {
    bool made = false;
    CellColours depth{};
    std::array<uint8_t, 6> levels{};  // TEXT_COLOUR's red, green and blue, then SHADOW_COLOUR's
    int32_t fg = 0, bg = 0;
};
LinePen linePen;

const LinePen& linePenFor(CellColours depth, const ColourRegisters& colours) {
    std::array<uint8_t, 6> levels{};
    std::copy_n(&colours.level[3 * TEXT_COLOUR], 3, levels.begin());
    std::copy_n(&colours.level[3 * SHADOW_COLOUR], 3, levels.begin() + 3);
    if (linePen.made && linePen.depth == depth && linePen.levels == levels) return linePen;
    linePen = {true, depth, levels, colourIn(depth, colours, TEXT_COLOUR), colourIn(depth, colours, SHADOW_COLOUR)};
    return linePen;
}

}  // namespace

void setCellText(CellText choice) { textChoice = choice; }

bool cellTextShown(const Placement& place) {
    switch (textChoice) {
        case CellText::CHARACTERS:
            return true;
        case CellText::PICTURE:
            return false;
        case CellText::AUTO:
            break;
    }
    return place.columns < SCREEN_WIDTH || place.rows < 120;
}

void cellCharacters(const Surface& screen, const ColourRegisters& colours, const Placement& place, CellColours depth,
                    std::vector<CellCharacter>& characters) {
    characters.clear();
    const TextPage* page = shownPage(screen);
    if (!page) return;
    const LinePen& pen = linePenFor(depth, colours);
    for (const CellLine& line : pageLinesInCells(*page, place.columns, place.rows))
        for (size_t k = 0; k < line.text.size(); ++k)
            characters.push_back(
                {static_cast<size_t>(line.row) * place.columns + line.column + k, line.text[k], pen.fg, pen.bg});
}
