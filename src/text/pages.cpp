// pages.cpp -- the pages of the board in effect (at first the one the build put in), and
// their drawing.
#include "text/pages.h"

#include "board_data.h"
#include "text/page_block.h"

namespace {

// Holds one writable block of page records and a table of pointers to its lines, both filled at
// compile time from the built-in board. setPages rebuilds them in place for another board, and
// drawPage follows a page's pointers in order.
constexpr PageBlock BUILT = buildPageBlock(BOARD_DATA);
static_assert(BUILT.lines == PAGE_LINE_COUNT);
static_assert(BUILT.fits, "the board's data overruns a field of the second page (see board.cmake)");

constinit PageBlock current = BUILT;

constinit std::array<const TextLine*, PAGE_LINE_COUNT> lines = [] {
    std::array<const TextLine*, PAGE_LINE_COUNT> l{};
    // The offsets come from BUILT because a constant initialiser may take the address of current
    // but not read its value.
    for (int i = 0; i < PAGE_LINE_COUNT; ++i) l[i] = current.bytes.data() + BUILT.start[i];
    return l;
}();

}  // namespace

constinit std::span<const uint8_t> pageBlock{current.bytes.data(), static_cast<std::size_t>(BUILT.size)};
constinit TextPage pageA{lines.data(), PAGE_A_LINES};
constinit TextPage pageB{lines.data() + PAGE_A_LINES, PAGE_B_LINES};

bool setPages(const BoardData& board) {
    // Built aside first, so a refusal leaves current untouched.
    const PageBlock built = buildPageBlock(board);
    if (!built.fits || built.lines != PAGE_LINE_COUNT) return false;
    current = built;
    // pageA and pageB view this array, so refilling it updates both.
    for (int i = 0; i < PAGE_LINE_COUNT; ++i) lines[i] = current.bytes.data() + current.start[i];
    pageBlock = {current.bytes.data(), static_cast<std::size_t>(current.size)};
    return true;
}

void drawPage(Surface& target, const GlyphTable& glyphs, TextPage page) {
    for (const TextLine* line : page) drawTextLine(target, glyphs, line, TEXT_COLOUR, SHADOW_COLOUR);
}
