// pages.cpp -- the pages of the board in effect (at first the one the build put in), and
// their drawing.
#include "text/pages.h"

#include <cassert>

#include "board_data.h"
#include "text/glyphs.h"
#include "text/page_block.h"

namespace {

// The records lie back to back in the block from its start: each its x, its y, its
// characters and its 0, the next one after that 0, and nothing but spaces (which draw
// nothing) past the MAX_LINE_CHARS that are drawn. A record that broke this would draw the
// next one's bytes as its text, or lose its own end.
constexpr bool recordsInBounds(const PageBlock& block) {
    if (block.lines != PAGE_LINE_COUNT || block.size > MAX_PAGE_BLOCK || block.start[0] != 0) return false;
    for (int i = 0; i < PAGE_LINE_COUNT; ++i) {
        const int start = block.start[i];
        const int end = i + 1 < PAGE_LINE_COUNT ? block.start[i + 1] : block.size;  // one past its 0
        if (end > block.size || end - start < 3 || block.bytes[end - 1] != 0) return false;
        for (int k = start + 2; k < end - 1; ++k)
            if (block.bytes[k] == 0 || (k >= start + 2 + MAX_LINE_CHARS && block.bytes[k] != ' ')) return false;
    }
    return true;
}

constexpr PageBlock BUILT = buildPageBlock(BOARD_DATA);
static_assert(BUILT.lines == PAGE_LINE_COUNT);
static_assert(BUILT.fits, "the board's data overruns a field of the second page (see board.cmake)");
static_assert(recordsInBounds(BUILT));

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
    const PageBlock built = buildPageBlock(board);
    if (!built.fits || built.lines != PAGE_LINE_COUNT) return false;
    assert(recordsInBounds(built));
    current = built;
    for (int i = 0; i < PAGE_LINE_COUNT; ++i) lines[i] = current.bytes.data() + current.start[i];
    pageBlock = {current.bytes.data(), static_cast<std::size_t>(current.size)};
    return true;
}

void drawPage(Surface& target, const GlyphTable& glyphs, TextPage page) {
    for (const TextLine* line : page) drawTextLine(target, glyphs, line, TEXT_COLOUR, SHADOW_COLOUR);
}
