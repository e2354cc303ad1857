// export_yardstick.h -- bbstro-record's earlier GIF and PNG writers, kept as the yardstick
// of the export benchmarks: every GIF frame whole, every PNG with libpng's default settings.
#pragma once

#include <gif_lib.h>

#include <cstdio>

#include "platform/common/colour_registers.h"
#include "types.h"

// An animated GIF of whole 320x200 frames, each with its delay (GIF87a, as it was written).
struct YardstickGif {
    GifFileType* gif = nullptr;
    long written = 0;

    explicit YardstickGif(FILE* file);
    ~YardstickGif();
    YardstickGif(const YardstickGif&) = delete;
    YardstickGif& operator=(const YardstickGif&) = delete;
    bool frame(const Surface& screen, const ColourRegisters& colours);
    bool finish();
};

// One indexed 320x200 PNG with libpng's default compression (zlib level 6).
bool yardstickPng(FILE* file, const Surface& screen, const ColourRegisters& colours);
