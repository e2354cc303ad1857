// scale.h -- the picture's place in a window and the one pass that looks up its colours and
// scales it there: 320x200 colour indices (or the 640x200 of the text screen) shown at
// 4:3, centred, letterboxed, nearest pixel.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "types.h"

// Where the 320x200 picture goes in a window of width x height: the largest 4:3 rectangle
// that fits (each pixel 1.2 times as tall as wide, as the VGA's 320x200 filled a 4:3 tube),
// centred; what is left are the black bars.
struct PictureRect {
    int x = 0, y = 0, w = 0, h = 0;
};
constexpr PictureRect placePicture(int width, int height) {
    PictureRect r;
    if (width <= 0 || height <= 0) return r;
    if (static_cast<long>(width) * 3 > static_cast<long>(height) * 4) {  // wider than 4:3: bars left and right
        r.h = height;
        r.w = static_cast<int>(static_cast<long>(height) * 4 / 3);
    } else {  // taller (or exactly 4:3): bars above and below
        r.w = width;
        r.h = static_cast<int>(static_cast<long>(width) * 3 / 4);
    }
    r.x = (width - r.w) / 2;
    r.y = (height - r.h) / 2;
    return r;
}

// Which source pixel a window pixel shows: the one under the centre of the window pixel
// (nearest-pixel sampling), for a picture of `source` pixels drawn over `drawn` pixels.
constexpr int sourceOf(int drawnIndex, int drawn, int source) {
    return static_cast<int>((2L * drawnIndex + 1) * source / (2L * drawn));
}

// The widest picture shown: the text screen, 80 columns of 8 pixels.
inline constexpr int MAX_PICTURE_WIDTH = 640;

// The scaling of one picture size: each source column's run of window columns, and the
// source row of each window row. Made when the window's size (or the picture's width)
// changes. The picture is `sourceWidth` x 200 (320, or 640 for the text screen); either
// fills the same 4:3 rectangle.
struct ScaleMap {
    PictureRect rect;
    int sourceWidth = SCREEN_WIDTH;
    std::array<int, MAX_PICTURE_WIDTH + 1> columnStart{};  // source x covers [columnStart[x], columnStart[x+1])
    std::vector<uint16_t> rowSource;                       // window row (inside rect) -> source row
};
inline void makeScaleMap(ScaleMap& map, int width, int height, int sourceWidth = SCREEN_WIDTH) {
    map.rect = placePicture(width, height);
    map.sourceWidth = sourceWidth;
    int dx = 0;
    for (int sx = 0; sx <= sourceWidth; ++sx) {
        while (dx < map.rect.w && sourceOf(dx, map.rect.w, sourceWidth) < sx) ++dx;
        map.columnStart[sx] = dx;
    }
    map.rowSource.resize(map.rect.h);
    for (int dy = 0; dy < map.rect.h; ++dy)
        map.rowSource[dy] = static_cast<uint16_t>(sourceOf(dy, map.rect.h, SCREEN_HEIGHT));
}

// The fused pass: every window pixel of the picture rectangle gets lookup[index] of its
// source pixel, in one pass over the indices; a window row showing the same source row as
// the row above is a copy of it. `pixels` is the window's top-left pixel, `pitch` bytes a
// row, Bytes bytes a pixel (the lookup's values are stored in native byte order, as SDL
// keeps surface pixels). The bars are not touched.
template <int Bytes>
void scalePicture(const uint8_t* indices, const std::array<uint32_t, 256>& lookup, const ScaleMap& map, uint8_t* pixels,
                  int pitch) {
    static_assert(Bytes >= 1 && Bytes <= 4);
    uint8_t* const first = pixels + static_cast<long>(map.rect.y) * pitch + static_cast<long>(map.rect.x) * Bytes;
    const std::size_t rowBytes = static_cast<std::size_t>(map.rect.w) * Bytes;
    const uint8_t* previous = nullptr;
    int previousSource = -1;
    for (int dy = 0; dy < map.rect.h; ++dy) {
        uint8_t* row = first + static_cast<long>(dy) * pitch;
        const int sy = map.rowSource[dy];
        if (sy == previousSource) {
            std::memcpy(row, previous, rowBytes);
            continue;
        }
        const uint8_t* source = indices + sy * map.sourceWidth;
        for (int sx = 0; sx < map.sourceWidth; ++sx) {
            const uint32_t colour = lookup[source[sx]];
            for (int dx = map.columnStart[sx]; dx < map.columnStart[sx + 1]; ++dx) {
                if constexpr (Bytes == 4) {
                    reinterpret_cast<uint32_t*>(row)[dx] = colour;
                } else {
                    std::memcpy(row + static_cast<long>(dx) * Bytes, &colour, Bytes);  // little-endian
                }
            }
        }
        previous = row;
        previousSource = sy;
    }
}
