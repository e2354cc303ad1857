// memory_screen.cpp -- the screen of a backend that shows nothing itself but hands each
// frame on (the recorder, the web editor's export): `screen` in memory, black when the
// graphics mode is set, and the palette kept in the colour registers.
#include "platform/common/colour_registers.h"
#include "platform/platform.h"

Surface screen;

void setVideoMode(uint8_t mode) {
    if (mode == MODE_GRAPHICS_320X200) screen.fill(0);
}

void loadPalette(const uint8_t* levels768) { storePalette(levels768); }

void setPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    storePaletteEntry(index, red, green, blue);
}
