// colour_registers.h -- the VGA colour registers as the backends keep them, and the one
// conversion of indexed pixels to 32-bit colour that every backend showing pixels uses.
#pragma once

#include <array>
#include <cstdint>

// 256 x (red, green, blue), 6-bit levels as the show loads them.
struct ColourRegisters {
    std::array<uint8_t, 768> level{};
    uint32_t version = 0;  // bumped by every change, so a backend can rebuild lazily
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
