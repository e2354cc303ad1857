// text_fixtures.h -- pictures and the glyph table shared by the unit tests of the text
// drawing and the pages: one glyph table built once, a flat fill, and a pattern with no two
// neighbours alike.
#pragma once

#include <cstdint>

#include "text/glyphs.h"

inline const GlyphTable& glyphs() {
    static const GlyphTable g = [] {
        GlyphTable t{};
        buildGlyphTable(t);
        return t;
    }();
    return g;
}

inline Surface filled(uint8_t v) {
    Surface s;
    s.fill(v);
    return s;
}

// A picture with no two neighbours alike, so any pixel written shows.
inline Surface patterned() {
    Surface s;
    for (int p = 0; p < SURFACE_SIZE; ++p) s[p] = static_cast<uint8_t>((p * 7 + p / 320) % 250);
    return s;
}
