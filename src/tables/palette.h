// palette.h -- the 256 colours: a 16x16 grid of the two lights' levels, plus the two
// colours of the text.
#pragma once

#include <array>
#include <cstdint>

#include "types.h"

inline constexpr int PALETTE_BYTES = 256 * 3;

// Entry i = (red, green, blue) in 6-bit levels, with h = i >> 4 (first light) and
// l = i & 15 (second light): red 4*l, green h, blue 4*h. Its entries 254 and 255 are
// loaded and at once replaced by the two text colours below.
using Palette = std::array<uint8_t, PALETTE_BYTES>;
extern const Palette basePalette;

struct PaletteColour {
    uint8_t red, green, blue;
};
inline constexpr PaletteColour SHADOW_LEVELS = {16, 16, 16};  // dark grey
inline constexpr PaletteColour TEXT_LEVELS = {63, 63, 63};    // white

// The load the driver performs right after the mode switch: the whole table, then 254,
// then 255 (in that order: the table would overwrite them otherwise).
void loadShowPalette();
