// web_export.h -- the editor's export modules: one run of the show, frame by frame as
// bbstro-record runs it (no display, no pacing), and the animation each module makes of
// the frames asked for (export_gif_png.cpp: the GIF, in the module that also makes the
// PNGs; export_webp.cpp: the WebP, in a module of its own). What the page calls is in
// web_export.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/common/colour_registers.h"
#include "types.h"

#define EXPORT(name) extern "C" __attribute__((export_name(#name)))

// An animation being made: each frame kept, in order, then the whole file.
struct ExportAnimation {
    virtual ~ExportAnimation() = default;
    virtual bool frame(const Surface& screen, const ColourRegisters& colours) = 0;
    // Ends the file; `output` holds all of it then.
    virtual bool finish(std::vector<uint8_t>& output) = 0;
};

// This module's animation, each pixel a `scale` x `scale` block, at `frameRate` frames a
// second (0: the show built unpaced); null when its encoder cannot start.
std::unique_ptr<ExportAnimation> openAnimation(int scale, int frameRate);

// The file made last, which bbstro_export_data() hands to the page.
extern std::vector<uint8_t> exportOutput;

// The show run from its start to frame `number` (from 1), none of it kept: `screen` and
// `colourRegisters` then hold that frame.
void runToFrame(long number);
