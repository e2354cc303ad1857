// height_map.cpp -- the logo tile and the height map built from it.
#include "tables/height_map.h"

namespace {

// The tile as drawn: 'X' an entry of 50 (the sunken pattern), '.' an entry of 10.
// The tile a row a line.
// clang-format off
constexpr const char* TILE_PICTURE[TILE_SIZE] = {
    "........XXXXXXXXXXXXXXXXXX.XXX..",
    "....XXXX...XXXXXXXXXXXXXXX.XXX..",
    "....XXXXX.X...XXXXXXXXXXX.XXX.X.",
    "....XXXXX.XXXX..XXXXXXXXX.XXX.X.",
    "....XXXXX.XXXXXX.XXXXXXX.XXX.XX.",
    ".....XXX.XXXXXXXX..XXXXX.XXX.X..",
    ".....XXX.XXXXXXXXXX.XXX.XXX.XX..",
    ".....XXX.XXXXXXXXXXX.X.XXXX.XX..",
    "......XX.XXXXXXXXXXXX.XXXX.XX...",
    "......XXX.XXXXXXXXX..X.XX.XX....",
    "X......XX.XXXXXXXX.XXX.X.XXX....",
    "X.........XXXXX...XXXX..XXX.....",
    "X......XX......XXXXXX.X.XX......",
    "XX......XX.XXXXXXXX..XX.XX......",
    "XX.........XXXXX...XXXX.X......X",
    "X.X......X......XXXXXXX........X",
    "X.XX......X.XXXXXXXXXXX.......XX",
    "X.XX.......X.XXXXXXXXX.......XXX",
    "X.XXX......XX.XXXXXXX.......XXXX",
    "X.XXXX......XX.XXXX........XXXXX",
    "X.XXXX.......XX.XX........XXXXXX",
    "XX.XXXX.......XX.........XXXXXXX",
    "XX.XXXXX.................XXXXXXX",
    "XX.XXXXXX..............X.XXXXXXX",
    "XX.XXXXXXX...........XXX.XXXXXXX",
    "XXX..XX.............XXXX.XXXXXXX",
    "XXX...................XXX.XXXXXX",
    ".........................X.XXXXX",
    "..............X.................",
    "............XXXX................",
    ".........XXXXXXXXX..............",
    "......XXXXXXXXXXXXXX............",
};
// clang-format on

constexpr std::array<uint8_t, TILE_AREA> makeLogoTile() {
    std::array<uint8_t, TILE_AREA> tile{};
    for (int r = 0; r < TILE_SIZE; ++r)
        for (int c = 0; c < TILE_SIZE; ++c) tile[r * TILE_SIZE + c] = TILE_PICTURE[r][c] == 'X' ? TILE_LOW : TILE_HIGH;
    return tile;
}

}  // namespace

constinit const std::array<uint8_t, TILE_AREA> logoTile = makeLogoTile();

void tileHeightMap(Surface& heights) {
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            heights[y * SCREEN_WIDTH + x] =
                static_cast<uint8_t>(255 - logoTile[(y % TILE_SIZE) * TILE_SIZE + x % TILE_SIZE]);
}

void smoothHeightMap(Surface& heights) {
    // The order matters: each step reads its left neighbour as just replaced.
    for (int p = SCREEN_WIDTH; p < SURFACE_SIZE - SCREEN_WIDTH; ++p) {
        const unsigned sum = heights[p - 1] + heights[p + 1] + 2u * heights[p + SCREEN_WIDTH];
        heights[p] = static_cast<uint8_t>(sum / 4);
    }
}

void buildHeightMap(Surface& heights) {
    tileHeightMap(heights);
    smoothHeightMap(heights);
    smoothHeightMap(heights);
}
