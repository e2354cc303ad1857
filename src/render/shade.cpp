// shade.cpp -- the portable shader, the border, and the choice of routine.
#include "render/shade.h"

#include <cstring>

#include "render/shade_rows.h"

namespace {

// One pass per light over the columns it reaches, so the range test leaves the inner loop;
// a light out of range contributes brightness 9, level 0, which is the 0 left in place.
void addLight(uint8_t* outRow, const uint8_t* h, int row, const LightTable& table, LightPoint light,
              bool highNibble) {
    const ColumnSpan span = litColumns(row, light);
    const int ry = (row - 1) - light.y;
    for (int c = span.first; c <= span.last; ++c) {
        const int nx = h[c + 1] - h[c - 1];
        const int ny = h[c + SCREEN_WIDTH] - h[c - SCREEN_WIDTH];
        const uint8_t i = lightAt(table, nx, ny, c - light.x, ry);
        outRow[c] = static_cast<uint8_t>(highNibble ? (i & 0xF0) : outRow[c] + (i >> 4));
    }
}

}  // namespace

void shadeFramePortable(Surface& out, const Surface& heights, const LightTable& table,
                        LightPoint first, LightPoint second) {
    for (int r = SHADE_FIRST_ROW; r <= SHADE_LAST_ROW; ++r) {
        uint8_t* outRow = out.data() + r * SCREEN_WIDTH;
        const uint8_t* h = heights.data() + r * SCREEN_WIDTH;
        std::memset(outRow + SHADE_FIRST_COLUMN, 0, SHADE_LAST_COLUMN - SHADE_FIRST_COLUMN + 1);
        addLight(outRow, h, r, table, first, true);
        addLight(outRow, h, r, table, second, false);
        for (int c = SHADE_FIRST_COLUMN; c <= SHADE_LAST_COLUMN; ++c)
            outRow[c] = std::min(outRow[c], SHADE_LIMIT);
    }
    clearBorder(out);
}

void clearBorder(Surface& out) {
    std::memset(out.data(), EDGE_COLOUR, SCREEN_WIDTH);
    std::memset(out.data() + (SCREEN_HEIGHT - 1) * SCREEN_WIDTH, EDGE_COLOUR, SCREEN_WIDTH);
    for (int p = 0; p < SURFACE_SIZE; p += SCREEN_WIDTH) {
        out[p] = EDGE_COLOUR;
        out[p + SCREEN_WIDTH - 1] = EDGE_COLOUR;
    }
}

#if !BBSTRO_HAVE_AVX2
bool shaderHasAvx2() { return false; }
void shadeFrameAvx2(Surface& out, const Surface& heights, const LightTable& table, LightPoint first,
                    LightPoint second) {
    shadeFramePortable(out, heights, table, first, second);
}
#endif

void shadeFrame(Surface& out, const Surface& heights, const LightTable& table, LightPoint first,
                LightPoint second) {
    static const bool avx2 = shaderHasAvx2();
    if (avx2)
        shadeFrameAvx2(out, heights, table, first, second);
    else
        shadeFramePortable(out, heights, table, first, second);
}
