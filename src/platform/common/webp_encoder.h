// webp_encoder.h -- the show's frames as an animated WebP (libwebp's WebPAnimEncoder):
// every frame lossless and `exact` (the encoder may not change a pixel, even one it could
// hide), no mixing of lossy frames, opaque, at the show's pace, looping for ever.
// bbstro-record's WebP files and the web editor's WebP are this one encoder, so the same
// board and frames give the same bytes. (Compiled by those two, each with its libwebp, not
// into bbstro_platform_common: the other backends need no libwebp.)
#pragma once

#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/common/colour_registers.h"
#include "types.h"

struct WebpEncoder {
    WebPAnimEncoder* encoder = nullptr;
    WebPConfig config{};
    WebPPicture picture{};  // the frame being handed over, allocated once by open()
    bool pictureAllocated = false;
    int scaleX = 1, scaleY = 1;  // whole-number, nearest-pixel upscaling
    int frameRate = 30;          // the show's pace, for the frames' times
    long written = 0;
    // Why the last call failed: open's is the whole message ("cannot start the WebP ...");
    // frame's names the frame ("frame 3: ..."); finish's is libwebp's reason.
    std::string error;

    WebpEncoder() = default;
    WebpEncoder(const WebpEncoder&) = delete;
    WebpEncoder& operator=(const WebpEncoder&) = delete;
    ~WebpEncoder() { abandon(); }

    bool open(int scaleX, int scaleY, int frameRate);
    // The next frame, as `screen` shows it with `colours`.
    bool frame(const Surface& screen, const ColourRegisters& colours);
    // Ends the animation (the last frame lasts until the next slot); `bytes` holds the
    // whole file then. The encoder is released either way.
    bool finish(std::vector<uint8_t>& bytes);
    void abandon();  // releases what open() took; nothing is made

  private:
    std::string why() const;  // libwebp's reason for the last failure
};

// Where the i-th frame (from 0) starts, in milliseconds, so that the frames keep exactly
// `frameRate` a second over time (30: 0, 33, 66, 100 ...: 33, 33, 34 ms). A show built
// unpaced (0) is given 50 frames a second, as its GIF is.
long webpTimestamp(long i, int frameRate);
