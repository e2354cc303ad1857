// shade_rows.h -- the shader's row routine for any processor, and the pieces the AVX2
// routine shares with it (where a light reaches on a row; short spans). Each row goes in
// three passes, so the range test leaves the inner loops:
//   1. the table index of every pixel a light reaches, for each light (branch-free
//      16-bit arithmetic, which the compiler vectorises; the wrap modulo 65,536 is the
//      16-bit overflow itself);
//   2. one table read per pixel and light in range;
//   3. the levels packed into colour indices and capped at 253.
// The routines are static: shade.cpp and shade_avx2.cpp each compile their own copy
// for their instruction set, and the linker must not fold the two into one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "render/shade.h"
#include "tables/light_table.h"

namespace shade_rows {

// The columns of row r that a light reaches: both offsets within -128..128.
struct ColumnSpan {
    int first;
    int last;  // first > last: none
};

static inline ColumnSpan litColumns(int row, LightPoint light) {
    const int ry = (row - 1) - light.y;
    if (ry < -LIGHT_RANGE || ry > LIGHT_RANGE) return {1, 0};
    return {std::max(SHADE_FIRST_COLUMN, light.x - LIGHT_RANGE), std::min(SHADE_LAST_COLUMN, light.x + LIGHT_RANGE)};
}

static inline int16_t absolute(int16_t v) { return v < 0 ? static_cast<int16_t>(-v) : v; }

// (128 - |ny - ry|)*256 + (128 - |nx - rx|) modulo 65,536, for the span's columns.
static inline void tableIndices(uint16_t* __restrict index, const uint8_t* __restrict h, ColumnSpan span,
                                int16_t rxFirst, int16_t ry) {
    const int count = span.last - span.first + 1;
    const uint8_t* __restrict left = h + span.first - 1;
    const uint8_t* __restrict right = h + span.first + 1;
    const uint8_t* __restrict up = h + span.first - SCREEN_WIDTH;
    const uint8_t* __restrict down = h + span.first + SCREEN_WIDTH;
    uint16_t* __restrict out = index + span.first;
    for (int k = 0; k < count; ++k) {
        const int16_t nx = static_cast<int16_t>(right[k] - left[k]);
        const int16_t ny = static_cast<int16_t>(down[k] - up[k]);
        const int16_t a = absolute(static_cast<int16_t>(nx - static_cast<int16_t>(rxFirst + k)));
        const int16_t b = absolute(static_cast<int16_t>(ny - ry));
        out[k] = static_cast<uint16_t>(LIGHT_CENTRE * 257 - (b << 8) - a);
    }
}

static inline void readTable(uint8_t* __restrict brightness, const uint16_t* __restrict index, ColumnSpan span,
                             const LightTable& table) {
    const uint8_t* __restrict entry = table.entry.data();
    int c = span.first;
    // Eight reads a step, gathered into one 8-byte store; indices fetched four at a time.
    for (; c + 8 <= span.last + 1; c += 8) {
        uint64_t lo, hi;
        std::memcpy(&lo, index + c, 8);
        std::memcpy(&hi, index + c + 4, 8);
        const uint64_t v = uint64_t{entry[lo & 0xFFFF]} | uint64_t{entry[(lo >> 16) & 0xFFFF]} << 8 |
                           uint64_t{entry[(lo >> 32) & 0xFFFF]} << 16 | uint64_t{entry[lo >> 48]} << 24 |
                           uint64_t{entry[hi & 0xFFFF]} << 32 | uint64_t{entry[(hi >> 16) & 0xFFFF]} << 40 |
                           uint64_t{entry[(hi >> 32) & 0xFFFF]} << 48 | uint64_t{entry[hi >> 48]} << 56;
        std::memcpy(brightness + c, &v, 8);
    }
    for (; c <= span.last; ++c) brightness[c] = entry[index[c]];
}

static inline void shadeRows(Surface& out, const Surface& heights, const LightTable& table, LightPoint first,
                             LightPoint second) {
    alignas(64) uint16_t index1[SCREEN_WIDTH];
    alignas(64) uint16_t index2[SCREEN_WIDTH];
    alignas(64) uint8_t bright1[SCREEN_WIDTH];
    alignas(64) uint8_t bright2[SCREEN_WIDTH];
    for (int r = SHADE_FIRST_ROW; r <= SHADE_LAST_ROW; ++r) {
        const uint8_t* h = heights.data() + r * SCREEN_WIDTH;
        const ColumnSpan span1 = litColumns(r, first);
        const ColumnSpan span2 = litColumns(r, second);
        // A light out of range gives brightness 9: level 0 in either nibble.
        std::memset(bright1, OUT_OF_RANGE_BRIGHTNESS, sizeof bright1);
        std::memset(bright2, OUT_OF_RANGE_BRIGHTNESS, sizeof bright2);
        if (span1.first <= span1.last) {
            tableIndices(index1, h, span1, static_cast<int16_t>(span1.first - first.x),
                         static_cast<int16_t>((r - 1) - first.y));
            readTable(bright1, index1, span1, table);
        }
        if (span2.first <= span2.last) {
            tableIndices(index2, h, span2, static_cast<int16_t>(span2.first - second.x),
                         static_cast<int16_t>((r - 1) - second.y));
            readTable(bright2, index2, span2, table);
        }
        uint8_t* __restrict o = out.data() + r * SCREEN_WIDTH;
        for (int c = SHADE_FIRST_COLUMN; c <= SHADE_LAST_COLUMN; ++c) {
            const uint8_t colour = static_cast<uint8_t>((bright1[c] & 0xF0) + (bright2[c] >> 4));
            o[c] = std::min(colour, SHADE_LIMIT);
        }
    }
    clearBorder(out);
}

}  // namespace shade_rows
