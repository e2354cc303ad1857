// glyphs.h -- the expanded 8x8 font and shadowed text drawing.
#pragma once

#include <cstdint>

#include "types.h"

inline constexpr int GLYPH_SIZE = 8;
inline constexpr int MAX_LINE_CHARS = 50;

// A TextLine record, addressed by its first byte:
//   byte 0 halfX (the first cell's left column is 2*halfX), byte 1 y (its top row),
//   then the character codes 1..255, then the end byte 0.
// Character k fills the 8x8 cell at (2*halfX + 8k, y); its shadow the cell one column
// right and one row down. At most MAX_LINE_CHARS characters are drawn, and nothing behind
// the last one drawn is read.
using TextLine = uint8_t;

// Fills the table from romFont8x8(): pixel (i, j) of glyph c is bit 7 - i of font byte
// 8c + j. Reads exactly the font's 2,048 bytes. Call after the switch to mode 13h.
void buildGlyphTable(GlyphTable& glyphs);

// Sets the target pixels where the code's glyph has ink to the colour; the others keep
// their value. Ink that would fall outside the target is skipped: no page can write
// outside the picture, whatever the font.
void drawGlyph(Surface& target, const GlyphTable& glyphs, uint16_t x, uint16_t y, uint8_t code, uint8_t colour);

// Draws each character's shadow, then the character, cell by cell from the left. Picks
// the build of the routine this processor runs best; both give the same bytes.
void drawTextLine(Surface& target, const GlyphTable& glyphs, const TextLine* line, uint8_t textColour,
                  uint8_t shadowColour);

// The builds drawTextLine chooses between, for tests and benchmarks (the AVX2 one only
// where shaderHasAvx2() says the processor has it).
void drawTextLinePortable(Surface& target, const GlyphTable& glyphs, const TextLine* line, uint8_t textColour,
                          uint8_t shadowColour);
void drawTextLineAvx2(Surface& target, const GlyphTable& glyphs, const TextLine* line, uint8_t textColour,
                      uint8_t shadowColour);
