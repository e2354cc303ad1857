// light_table.h -- the brightness of a round light spot against the offset from its
// centre, so that the shader needs one read per light and no square root.
#pragma once

#include "types.h"

inline constexpr int LIGHT_CENTRE = 128;  // row and column of the spot's centre

// Entry (R, C) = 255 - 2*d with d = round(sqrt((128-C)^2 + (128-R)^2)) when d <= 127,
// else 0. Distances are rounded, not truncated (2.83 counts as 3). The slack bytes are 0.
void buildLightTable(LightTable& table);
