// pages.cpp -- the pages built from this board's data, and their drawing.
#include "text/pages.h"

#include "board_data.h"
#include "text/page_block.h"

namespace {

constexpr PageBlock FULL = buildPageBlock(BOARD_DATA);
static_assert(FULL.lines == PAGE_LINE_COUNT);
static_assert(FULL.fits, "the board's data overruns a field of the second page (see board.cmake)");

constexpr std::array<uint8_t, FULL.size> BLOCK = [] {
    std::array<uint8_t, FULL.size> b{};
    for (int i = 0; i < FULL.size; ++i) b[i] = FULL.bytes[i];
    return b;
}();

constexpr std::array<const TextLine*, PAGE_LINE_COUNT> LINES = [] {
    std::array<const TextLine*, PAGE_LINE_COUNT> lines{};
    for (int i = 0; i < PAGE_LINE_COUNT; ++i) lines[i] = BLOCK.data() + FULL.start[i];
    return lines;
}();

}  // namespace

constinit const std::span<const uint8_t> pageBlock{BLOCK};
constinit const TextPage pageA{LINES.data(), PAGE_A_LINES};
constinit const TextPage pageB{LINES.data() + PAGE_A_LINES, PAGE_B_LINES};

void drawPage(Surface& target, const GlyphTable& glyphs, TextPage page) {
    for (const TextLine* line : page) drawTextLine(target, glyphs, line, TEXT_COLOUR, SHADOW_COLOUR);
}
