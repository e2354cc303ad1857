// reference_show.h -- plain, obviously correct versions of the shader, the text drawing
// and a whole frame, written straight from the rules they follow. The yardsticks the
// fast routines are checked against (tests) and timed against (benchmarks).
#pragma once

#include <cstdint>
#include <cstdlib>

#include "driver/driver.h"
#include "text/pages.h"
#include "types.h"

namespace reference {

inline uint8_t lightBrightness(const LightTable& table, int nx, int ny, int rx, int ry) {
    if (rx < -128 || rx > 128 || ry < -128 || ry > 128) return 9;
    const int a = std::abs(nx - rx);
    const int b = std::abs(ny - ry);
    const int index = ((128 - b) * 256 + (128 - a)) & 0xFFFF;
    return table.entry[index];
}

// Every pixel on its own, both range tests inside the loop.
inline void shadeFrame(Surface& out, const Surface& h, const LightTable& table, LightPoint l1, LightPoint l2) {
    for (int r = 1; r <= 198; ++r) {
        for (int c = 1; c <= 318; ++c) {
            const int nx = h[r * 320 + c + 1] - h[r * 320 + c - 1];
            const int ny = h[(r + 1) * 320 + c] - h[(r - 1) * 320 + c];
            const int i1 = lightBrightness(table, nx, ny, c - l1.x, (r - 1) - l1.y);
            const int i2 = lightBrightness(table, nx, ny, c - l2.x, (r - 1) - l2.y);
            int colour = (i1 & 0xF0) + (i2 >> 4);
            if (colour >= 253) colour = 253;
            out[r * 320 + c] = static_cast<uint8_t>(colour);
        }
    }
    for (int x = 0; x < 320; ++x) out[x] = out[199 * 320 + x] = 0;
    for (int y = 0; y < 200; ++y) out[y * 320] = out[y * 320 + 319] = 0;
}

// One glyph-table byte tested per pixel; ink outside the surface skipped.
inline void drawGlyph(Surface& target, const GlyphTable& glyphs, int x, int y, uint8_t code, uint8_t colour) {
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i)
            if (glyphs[code * 64 + j * 8 + i] == 1 && x + i < 320 && y + j < 200)
                target[(y + j) * 320 + x + i] = colour;
}

inline void drawTextLine(Surface& target, const GlyphTable& glyphs, const uint8_t* line, uint8_t text, uint8_t shadow) {
    const int x0 = 2 * line[0];
    const int y = line[1];
    for (int k = 0; k < 50 && line[2 + k] != 0; ++k) {
        reference::drawGlyph(target, glyphs, x0 + 8 * k + 1, y + 1, line[2 + k], shadow);
        reference::drawGlyph(target, glyphs, x0 + 8 * k, y, line[2 + k], text);
    }
}

inline void drawPage(Surface& target, const GlyphTable& glyphs, TextPage page) {
    for (const TextLine* line : page) reference::drawTextLine(target, glyphs, line, 255, 254);
}

// The screen as it stands after frame n (counted from 1) of the show, from the driver's
// tables (which must be built): lights at 3(n-1) mod 360, pageB when floor(n/64) is odd,
// back buffer rows 2..199 shown on screen rows 1..198.
inline void screenOfFrame(Surface& screenOut, Surface& work, long n) {
    const int pathIndex = static_cast<int>((3 * (n - 1)) % 360);
    reference::shadeFrame(work, heightMap, lightTable, lightPath1[pathIndex], lightPath2[pathIndex]);
    reference::drawPage(work, glyphTable, (n / 64) % 2 ? pageB : pageA);
    for (int p = 0; p < 320; ++p) screenOut[p] = screenOut[199 * 320 + p] = 0;
    for (int p = 320; p < 199 * 320; ++p) screenOut[p] = work[p + 320];
}

}  // namespace reference
