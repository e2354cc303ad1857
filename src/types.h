// types.h -- the picture geometry, the colour indices and the types every subsystem shares.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int SCREEN_WIDTH = 320;
inline constexpr int SCREEN_HEIGHT = 200;
inline constexpr int SURFACE_SIZE = SCREEN_WIDTH * SCREEN_HEIGHT;  // 64,000 bytes

// Colour indices 0..253 are shading colours 16*h + l (h: first light's level, l: second's).
inline constexpr uint8_t SHADE_LIMIT = 253;
inline constexpr uint8_t SHADOW_COLOUR = 254;  // dark grey drop shadow of the text
inline constexpr uint8_t TEXT_COLOUR = 255;    // white text

// A 320x200 plane of one-byte pixels, row-major: pixel (x, y) at offset y*320 + x.
// Used for colour indices (back buffer, screen) and for heights (height map).
using Surface = std::array<uint8_t, SURFACE_SIZE>;

// A light position on the visible picture: x is the column, y the row.
struct LightPoint {
    int16_t x;
    int16_t y;
    friend bool operator==(const LightPoint&, const LightPoint&) = default;
};

inline constexpr int LIGHT_PATH_LENGTH = 360;  // one position per whole degree
using LightPath = std::array<LightPoint, LIGHT_PATH_LENGTH>;

// Brightness of one light spot against its offset from the centre (row 128, column 128),
// row-major, indexed by any 16-bit value. The four bytes of slack behind the table are
// never part of it: they let 4-byte vector gathers read entry 65,535 without leaving the
// object.
inline constexpr int LIGHT_TABLE_SIZE = 256 * 256;
struct LightTable {
    std::array<uint8_t, LIGHT_TABLE_SIZE> entry;
    std::array<uint8_t, 4> gatherSlack;
};

// The 8x8 font expanded to one byte per pixel (1 ink, 0 none): pixel (i, j) of glyph c
// is byte c*64 + j*8 + i.
inline constexpr int GLYPH_TABLE_SIZE = 256 * 64;
using GlyphTable = std::array<uint8_t, GLYPH_TABLE_SIZE>;
