// pages.h -- the two pages of the advertisement and their drawing.
#pragma once

#include <cstdint>
#include <span>

#include "text/glyphs.h"

// The lines of one page, in drawing order; each points at its record in pageBlock.
using TextPage = std::span<const TextLine* const>;

inline constexpr int PAGE_A_LINES = 16;
inline constexpr int PAGE_B_LINES = 15;

extern const TextPage pageA;  // the board: name, country, speed, hours, addresses, sysops, numbers
extern const TextPage pageB;  // the groups it serves, and a slogan

// All 31 records back to back, pageA's first: the constant block the pages point into.
// The board's data (addresses, numbers, group names) is put in at build time.
extern const std::span<const uint8_t> pageBlock;

// Draws every line of the page in TEXT_COLOUR with SHADOW_COLOUR shadows.
void drawPage(Surface& target, const GlyphTable& glyphs, TextPage page);
