// light_paths.h -- the two lights' positions on their shared ellipse, one per degree.
#pragma once

#include "types.h"

inline constexpr int ELLIPSE_CENTRE_X = 160;
inline constexpr int ELLIPSE_CENTRE_Y = 100;
inline constexpr int ELLIPSE_HALF_WIDTH = 110;
inline constexpr int ELLIPSE_HALF_HEIGHT = 50;

// Entry i of the first path is at angle i degrees, of the second at 360 - i:
//   s = round(128 sin t), c = round(128 cos t),
//   x = 160 + floor(s*110 / 128), y = 100 + floor(c*50 / 128)   (arithmetic shift by 7).
// The sine is quantised to 1/128 and the product floored, so the second path is not the
// mirror image of the first about column 160 (their x values add to 319 at most indices).
void buildLightPaths(LightPath& first, LightPath& second);
