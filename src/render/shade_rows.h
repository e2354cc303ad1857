// shade_rows.h -- what the shader routines share: where a light reaches on a row, and the
// per-pixel lookup written once.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstdint>

#include "render/shade.h"
#include "tables/light_table.h"

// The columns of row r that light `light` reaches; empty (first > last) when none.
struct ColumnSpan {
    int first;
    int last;
};

inline ColumnSpan litColumns(int row, LightPoint light) {
    const int ry = (row - 1) - light.y;
    if (ry < -LIGHT_RANGE || ry > LIGHT_RANGE) return {1, 0};
    return {std::max(SHADE_FIRST_COLUMN, light.x - LIGHT_RANGE),
            std::min(SHADE_LAST_COLUMN, light.x + LIGHT_RANGE)};
}

// The table entry for one pixel of a light in range. The index is formed modulo 65,536.
inline uint8_t lightAt(const LightTable& table, int nx, int ny, int rx, int ry) {
    const int a = std::abs(nx - rx);
    const int b = std::abs(ny - ry);
    return table.entry[static_cast<uint16_t>((LIGHT_CENTRE - b) * 256 + (LIGHT_CENTRE - a))];
}
