// glyphs.cpp -- glyph table and shadowed text.
#include "text/glyphs.h"

#include <cstring>

#include "platform/platform.h"
#include "text/text_rows.h"

// Expands the ROM font into a table of one byte per pixel, then draws single glyphs or whole
// shadowed lines from it. The table has to be built before either kind of drawing, which only
// reads it. Lines go to one of two builds of the same routine in text_rows.h, picked by a
// processor check.
void buildGlyphTable(GlyphTable& glyphs) {
    const uint8_t* font = romFont8x8();
    for (int c = 0; c < 256; ++c)
        for (int j = 0; j < GLYPH_SIZE; ++j) {
            const uint8_t bits = font[c * GLYPH_SIZE + j];
            // Bit 7 is the leftmost pixel: font byte 0x81 becomes 1,0,0,0,0,0,0,1.
            for (int i = 0; i < GLYPH_SIZE; ++i)
                glyphs[c * 64 + j * GLYPH_SIZE + i] = static_cast<uint8_t>((bits >> (7 - i)) & 1);
        }
}

void drawGlyph(Surface& target, const GlyphTable& glyphs, uint16_t x, uint16_t y, uint8_t code, uint8_t colour) {
    const uint8_t* glyph = glyphs.data() + code * 64;
    // The sums are done in int, so they cannot wrap at 16 bits: x = 65535 gives 65543 and fails
    // the test. The last column taken here is 312.
    if (x + GLYPH_SIZE <= SCREEN_WIDTH && y + GLYPH_SIZE <= SCREEN_HEIGHT) {
        // A glyph row is eight bytes of 0 or 1; times 0xFF it is a byte mask (no carries),
        // so a row is blended with one 8-byte load and store.
        const uint64_t fill = 0x0101010101010101ull * colour;  // the colour in every byte
        uint8_t* dst = target.data() + y * SCREEN_WIDTH + x;
        for (int j = 0; j < GLYPH_SIZE; ++j, dst += SCREEN_WIDTH) {
            uint64_t ink;
            std::memcpy(&ink, glyph + j * GLYPH_SIZE, 8);
            if (ink == 0) continue;
            const uint64_t mask = ink * 0xFF;
            uint64_t row;
            std::memcpy(&row, dst, 8);
            row = (row & ~mask) | (fill & mask);
            std::memcpy(dst, &row, 8);
        }
        return;
    }
    // Near the edge each pixel is tested by itself: at x = 316 only glyph columns 0..3 are drawn.
    for (int j = 0; j < GLYPH_SIZE; ++j)
        for (int i = 0; i < GLYPH_SIZE; ++i)
            if (glyph[j * GLYPH_SIZE + i] && x + i < SCREEN_WIDTH && y + j < SCREEN_HEIGHT)
                target[(y + j) * SCREEN_WIDTH + x + i] = colour;
}

void drawTextLinePortable(Surface& target, const GlyphTable& glyphs, const TextLine* line, uint8_t textColour,
                          uint8_t shadowColour) {
    text_rows::drawShadowedLine(target, glyphs, line, textColour, shadowColour);
}

#if BBSTRO_HAVE_AVX2
static bool processorHasAvx2() { return __builtin_cpu_supports("avx2"); }
#else
static bool processorHasAvx2() { return false; }
void drawTextLineAvx2(Surface& target, const GlyphTable& glyphs, const TextLine* line, uint8_t textColour,
                      uint8_t shadowColour) {
    text_rows::drawShadowedLine(target, glyphs, line, textColour, shadowColour);
}
#endif

void drawTextLine(Surface& target, const GlyphTable& glyphs, const TextLine* line, uint8_t textColour,
                  uint8_t shadowColour) {
    // Initialised on the first call only, so later lines just test the flag.
    static const bool avx2 = processorHasAvx2();
    if (avx2)
        drawTextLineAvx2(target, glyphs, line, textColour, shadowColour);
    else
        drawTextLinePortable(target, glyphs, line, textColour, shadowColour);
}
