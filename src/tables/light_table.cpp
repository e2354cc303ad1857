// light_table.cpp -- the light spot table.
#include "tables/light_table.h"

#include <cmath>

void buildLightTable(LightTable& table) {
    for (int r = 0; r < 256; ++r) {
        for (int c = 0; c < 256; ++c) {
            const int dx = LIGHT_CENTRE - c;
            const int dy = LIGHT_CENTRE - r;
            // No integer's square root lies within 0.0006 of a half, so rounding the
            // double is exact for every n up to 32,768.
            const int d = static_cast<int>(std::lround(std::sqrt(static_cast<double>(dx * dx + dy * dy))));
            table.entry[r * 256 + c] = static_cast<uint8_t>(2 * d <= 255 ? 255 - 2 * d : 0);
        }
    }
    table.gatherSlack = {};
}
