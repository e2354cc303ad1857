// height_map.h -- the relief: a 32x32 two-level tile repeated over the picture and
// softened by two in-place smoothing passes.
#pragma once

#include <array>
#include <cstdint>

#include "types.h"

inline constexpr int TILE_SIZE = 32;
inline constexpr int TILE_AREA = TILE_SIZE * TILE_SIZE;
inline constexpr uint8_t TILE_HIGH = 10;  // height 245, the upper level
inline constexpr uint8_t TILE_LOW = 50;   // height 205: the pattern lies 40 units lower

// Row-major, entry (r, c) at r*32 + c; every entry is 10 or 50. Height = 255 - entry.
extern const std::array<uint8_t, TILE_AREA> logoTile;

// Fills every pixel: height(x, y) = 255 - logoTile[y mod 32][x mod 32].
void tileHeightMap(Surface& heights);

// One in-place pass over offsets 320..63,679 in ascending order:
//   h[p] = (h[p-1] + h[p+1] + 2*h[p+320]) / 4, rounded down,
// so the left neighbour has already been replaced and the right one and the one below
// have not. Offsets run on across row ends; rows 0 and 199 are read, never written.
void smoothHeightMap(Surface& heights);

// The start-up sequence: tile, then smooth twice.
void buildHeightMap(Surface& heights);
