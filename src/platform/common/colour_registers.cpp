// colour_registers.cpp -- colour register storage and indexed-to-32-bit conversion.
#include "platform/common/colour_registers.h"

#include <cstring>

ColourRegisters colourRegisters;

// Reads exactly 768 bytes from `levels768`. They are stored as given; refreshColourLookup masks
// them to 6 bits.
void storePalette(const uint8_t* levels768) {
    std::memcpy(colourRegisters.level.data(), levels768, colourRegisters.level.size());
}

void storePaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    colourRegisters.level[3 * index + 0] = red;
    colourRegisters.level[3 * index + 1] = green;
    colourRegisters.level[3 * index + 2] = blue;
}

namespace {

// Alpha is opaque in both orders. ARGB is built by shifts, so its value is the same on any
// machine; the other is copied as bytes, so red comes first in memory whatever the byte order.
uint32_t pixelOf(PixelOrder order, uint8_t r, uint8_t g, uint8_t b) {
    if (order == PixelOrder::ARGB8888) return 0xFF000000u | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
    const uint8_t bytes[4] = {r, g, b, 0xFF};
    uint32_t pixel = 0;
    std::memcpy(&pixel, bytes, 4);
    return pixel;
}

}  // namespace

bool refreshColourLookup(ColourLookup& lookup, PixelOrder order, const ColourRegisters& registers) {
    return refreshColourLookup(lookup, static_cast<uint32_t>(order), registers,
                               [order](uint8_t r, uint8_t g, uint8_t b) { return pixelOf(order, r, g, b); });
}

// `made` starts out unmade, so each call computes all 256 pixels; a caller that keeps a
// ColourLookup avoids that.
void buildColourLookup(std::array<uint32_t, 256>& lookup, PixelOrder order, const ColourRegisters& registers) {
    ColourLookup made;
    refreshColourLookup(made, order, registers);
    lookup = made.pixel;
}

// Any byte is a valid index into 256 entries, so no range check is needed.
void indexedToPixels(const uint8_t* indices, int count, const std::array<uint32_t, 256>& lookup, uint32_t* pixels) {
    for (int i = 0; i < count; ++i) pixels[i] = lookup[indices[i]];
}
