// rom_font.cpp -- romFont8x8 for every backend: there is no video BIOS to ask, so the
// show carries an 8x8 code page 437 font, the one SDL2_gfx ships as data (zlib licence,
// Copyright (C) 2012-2014 Andreas Schiffler). Only the data is used; nothing links SDL2_gfx.
#include <SDL2/SDL2_gfxPrimitives_font.h>

#include "platform/platform.h"

static_assert(sizeof gfxPrimitivesFontdata == 2048, "an 8x8 font of 256 glyphs");

const uint8_t* romFont8x8() { return gfxPrimitivesFontdata; }
