// png_encoder.h -- one frame as an indexed PNG (libpng), written through a callback:
// bbstro-record's PNGs and the web editor's are this one encoder, so the same board and
// frame give the same bytes. (Compiled by those two, each with its libpng, as the GIF
// encoder is.)
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/common/colour_registers.h"
#include "types.h"

// Takes `n` bytes of the PNG; false: a write error (the encoding stops there).
using PngOutput = bool (*)(void* to, const uint8_t* bytes, size_t n);

// `screen` with its 256 `colours` as one 8-bit indexed PNG, each pixel a scaleX x scaleY
// block. False on failure, with libpng's words in `message` ("Write Error" when `output`
// failed: the caller knows why).
bool encodePng(PngOutput output, void* to, const Surface& screen, const ColourRegisters& colours, int scaleX,
               int scaleY, char (&message)[256]);
