// pages.h -- the two pages of the advertisement and their drawing.
#pragma once

#include <cstdint>
#include <span>

#include "text/glyphs.h"

// The lines of one page, in drawing order; each points at its record in pageBlock.
using TextPage = std::span<const TextLine* const>;

inline constexpr int PAGE_A_LINES = 16;
inline constexpr int PAGE_B_LINES = 15;

extern TextPage pageA;  // the board: name, country, speed, hours, addresses, sysops, numbers
extern TextPage pageB;  // the groups it serves, and a slogan

// All 31 records back to back, pageA's first: the block the pages point into. It holds the
// board the build put in, until setPages gives another (before the show starts: the frame
// loop only reads it).
extern std::span<const uint8_t> pageBlock;

struct BoardData;
// Builds both pages' records from a board into the block, in place (nothing is
// allocated). False, and the pages as they were, when the board does not fit (never for a
// board that checkBoard accepted).
bool setPages(const BoardData& board);

// Draws every line of the page in TEXT_COLOUR with SHADOW_COLOUR shadows.
void drawPage(Surface& target, const GlyphTable& glyphs, TextPage page);
