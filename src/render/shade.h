// shade.h -- the two-light bump shader: every frame's background.
#pragma once

#include "types.h"

inline constexpr int SHADE_FIRST_COLUMN = 1;
inline constexpr int SHADE_LAST_COLUMN = 318;
inline constexpr int SHADE_FIRST_ROW = 1;
inline constexpr int SHADE_LAST_ROW = 198;
inline constexpr int LIGHT_RANGE = 128;                // a light reaches offsets -128..128 on each axis
inline constexpr uint8_t OUT_OF_RANGE_BRIGHTNESS = 9;  // level 0 in either nibble
inline constexpr uint8_t EDGE_COLOUR = 0;

// Rewrites every pixel of `out`. Inner pixel (c, r), c in 1..318, r in 1..198:
//   nx = H(c+1, r) - H(c-1, r), ny = H(c, r+1) - H(c, r-1);
//   per light k: rx = c - Lx, ry = (r - 1) - Ly; when both lie in -128..128,
//     a = |nx - rx|, b = |ny - ry|, i = table[((128 - b)*256 + (128 - a)) mod 65,536],
//   otherwise i = 9;
//   colour = min((i1 & 0xF0) + (i2 >> 4), 253).
// The index wraps on purpose: a slope falling away from a light near its window's edge
// reads the far side of the spot. Then clearBorder. Picks the fastest exact routine this
// processor runs; all of them give the same bytes.
void shadeFrame(Surface& out, const Surface& heights, const LightTable& table, LightPoint first, LightPoint second);

// Rows 0 and 199 and columns 0 and 319 to colour 0.
void clearBorder(Surface& out);

// The routines shadeFrame chooses between, for tests and benchmarks.
void shadeFramePortable(Surface& out, const Surface& heights, const LightTable& table, LightPoint first,
                        LightPoint second);
bool shaderHasAvx2();  // true when shadeFrameAvx2 may be called on this processor
void shadeFrameAvx2(Surface& out, const Surface& heights, const LightTable& table, LightPoint first, LightPoint second);
