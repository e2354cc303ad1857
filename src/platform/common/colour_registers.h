// colour_registers.h -- the VGA colour registers as the backends keep them, and the one
// conversion of indexed pixels to 32-bit colour that every backend showing pixels uses.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

// 256 x (red, green, blue), 6-bit levels as the show loads them.
struct ColourRegisters {
    std::array<uint8_t, 768> level{};
};
extern ColourRegisters colourRegisters;

void storePalette(const uint8_t* levels768);
void storePaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);

// A 6-bit level as an 8-bit channel by bit replication, (v << 2) | (v >> 4): 0 stays 0
// and 63 becomes 255, so full white is full white and the steps stay even. (A plain
// v << 2 would top out at 252; v * 255 / 63 rounds unevenly.)
constexpr uint8_t expandLevel(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// Index -> pixel lookup for the registers (the current ones unless others are given), in
// the byte order the caller asks for.
enum class PixelOrder { ARGB8888, RGBA_BYTES };  // ARGB as a native 32-bit value; or R,G,B,A in memory
void buildColourLookup(std::array<uint32_t, 256>& lookup, PixelOrder order,
                       const ColourRegisters& registers = colourRegisters);

// One 256-entry lookup per pixel.
void indexedToPixels(const uint8_t* indices, int count, const std::array<uint32_t, 256>& lookup, uint32_t* pixels);

// A backend's lookup from colour index to pixel, kept between frames. It is remade when the
// registers' levels or the pixel format differ from those it was made from, so it cannot go
// stale: two register sets, or one set changed and changed back, each get their own colours.
// (768 bytes compared a frame cost nothing beside a picture.)
struct ColourLookup {
    std::array<uint32_t, 256> pixel{};
    std::array<uint8_t, 768> madeFrom{};  // the levels it was made from
    uint32_t format = 0;                  // the pixel format it was made for
    bool made = false;
};

// Makes `lookup` fit `registers` in `format` (the caller's name for the pixel format:
// a PixelOrder, or SDL's format number), each pixel from makePixel(red, green, blue) in
// 8-bit channels, where it does not already. Returns true when it was remade.
template <typename MakePixel>
bool refreshColourLookup(ColourLookup& lookup, uint32_t format, const ColourRegisters& registers, MakePixel makePixel) {
    if (lookup.made && lookup.format == format && lookup.madeFrom == registers.level) return false;
    for (int i = 0; i < 256; ++i)
        // The registers hold 6 bits; anything above is ignored, as the VGA does.
        lookup.pixel[i] =
            makePixel(expandLevel(registers.level[3 * i + 0] & 63), expandLevel(registers.level[3 * i + 1] & 63),
                      expandLevel(registers.level[3 * i + 2] & 63));
    lookup.madeFrom = registers.level;
    lookup.format = format;
    lookup.made = true;
    return true;
}

// The same for a PixelOrder (buildColourLookup's pixels).
bool refreshColourLookup(ColourLookup& lookup, PixelOrder order, const ColourRegisters& registers = colourRegisters);
