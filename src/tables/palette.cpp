// palette.cpp -- the base colour table and its load into the colour registers.
#include "tables/palette.h"

#include "platform/platform.h"

namespace {

constexpr Palette makeBasePalette() {
    Palette p{};
    for (int i = 0; i < 256; ++i) {
        const int h = i >> 4;
        const int l = i & 15;
        // The low nibble (second light) drives red, the high nibble (first light) green and blue:
        // index 0x53 has h = 5, l = 3, giving red 12, green 5, blue 20.
        p[3 * i + 0] = static_cast<uint8_t>(4 * l);
        p[3 * i + 1] = static_cast<uint8_t>(h);
        p[3 * i + 2] = static_cast<uint8_t>(4 * h);
    }
    return p;
}

}  // namespace

constinit const Palette basePalette = makeBasePalette();

void loadShowPalette() {
    // The table goes first; loaded later, it would overwrite the two entries set below.
    loadPalette(basePalette.data());
    setPaletteEntry(SHADOW_COLOUR, SHADOW_LEVELS.red, SHADOW_LEVELS.green, SHADOW_LEVELS.blue);
    setPaletteEntry(TEXT_COLOUR, TEXT_LEVELS.red, TEXT_LEVELS.green, TEXT_LEVELS.blue);
}
