// gif_encoder.h -- the show's frames as an animated GIF (giflib), written through a
// callback: bbstro-record's GIF files and the web editor's GIF are this one encoder, so
// the same board and frames give the same bytes. (Compiled by those two, each with its
// giflib, not into bbstro_platform_common: the other backends need no giflib.)
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <vector>

#include "platform/common/colour_registers.h"
#include "types.h"

// Takes `n` bytes of the GIF; returns how many it took (fewer: a write error).
using GifOutput = int (*)(void* to, const uint8_t* bytes, int n);

// The part of a frame that differs from the one before, in screen pixels; empty when none does.
struct ChangedBox {
    int left = SCREEN_WIDTH, top = SCREEN_HEIGHT, right = 0, bottom = 0;  // right, bottom exclusive
    bool empty() const { return right <= left; }
};

struct GifEncoder {
    GifFileType* gif = nullptr;
    GifOutput output = nullptr;  // where the bytes go (giflib holds a pointer to this encoder)
    void* to = nullptr;
    int scaleX = 1, scaleY = 1;  // whole-number, nearest-pixel upscaling
    int frameRate = 30;          // the show's pace, for the frame delays
    Surface previous{};
    std::vector<uint8_t> rows;  // the rectangle of the frame being written
    std::vector<uint8_t> wide = std::vector<uint8_t>(SCREEN_WIDTH);
    long written = 0;
    const char* failedAt = "";  // what was being written when a call failed
    int code = 0;               // giflib's error code then

    GifEncoder() = default;
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;
    ~GifEncoder() { abandon(); }

    bool open(GifOutput writeTo, void* where);
    // The next frame, as `screen` shows it with `colours` (the first frame's set the GIF's).
    bool frame(const Surface& screen, const ColourRegisters& colours);
    bool close();  // writes the trailer
    void abandon();
    const char* errorText() const { return GifErrorString(code); }

  private:
    bool failed(const char* what);  // notes what failed and giflib's code; false
    bool writeHeader(const ColourRegisters& colours);
    ChangedBox changedRectangle(const Surface& screen) const;
    int transparentIndex(const Surface& screen, const ChangedBox& box) const;
    bool writeRows(const Surface& screen, const ChangedBox& box, int transparent);
};

// The GIF delay of the i-th frame written (from 0), in hundredths of a second, so that the
// delays add up to exactly `frameRate` frames a second over time (30: 3, 3, 4, 3, 3, 4 ...).
// A show built unpaced (0) is played at 50 frames a second, GIF's shortest usual delay.
int gifDelay(long i, int frameRate);
