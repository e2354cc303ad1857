// colour_registers.cpp -- colour register storage and indexed-to-32-bit conversion.
#include "platform/common/colour_registers.h"

#include <cstring>

ColourRegisters colourRegisters;

void storePalette(const uint8_t* levels768) {
    std::memcpy(colourRegisters.level.data(), levels768, colourRegisters.level.size());
    ++colourRegisters.version;
}

void storePaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    colourRegisters.level[3 * index + 0] = red;
    colourRegisters.level[3 * index + 1] = green;
    colourRegisters.level[3 * index + 2] = blue;
    ++colourRegisters.version;
}

void buildColourLookup(std::array<uint32_t, 256>& lookup, PixelOrder order, const ColourRegisters& registers) {
    for (int i = 0; i < 256; ++i) {
        // The registers hold 6 bits; anything above is ignored, as the VGA does.
        const uint32_t r = expandLevel(registers.level[3 * i + 0] & 63);
        const uint32_t g = expandLevel(registers.level[3 * i + 1] & 63);
        const uint32_t b = expandLevel(registers.level[3 * i + 2] & 63);
        if (order == PixelOrder::ARGB8888) {
            lookup[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
        } else {
            const uint8_t bytes[4] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 0xFF};
            std::memcpy(&lookup[i], bytes, 4);
        }
    }
}

void indexedToPixels(const uint8_t* indices, int count, const std::array<uint32_t, 256>& lookup, uint32_t* pixels) {
    for (int i = 0; i < count; ++i) pixels[i] = lookup[indices[i]];
}
