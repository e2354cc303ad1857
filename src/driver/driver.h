// driver.h -- the show's control flow: start-up, the frame loop, presentation and exit.
#pragma once

#include <cstdint>

#include "types.h"

// The animation's state and the buffers and tables, owned here for the whole run.
struct ShowState {
    uint8_t frameCounter;  // 8 bits; the first frame sees 1; chooses the page (bit 6)
    int pathIndex;         // into both light paths: 0, 3, ..., 357, then 0 again
};
extern ShowState show;
extern Surface backBuffer;
extern Surface heightMap;
extern LightTable lightTable;
extern GlyphTable glyphTable;
extern LightPath lightPath1;
extern LightPath lightPath2;

inline constexpr int PATH_STEP = 3;  // one revolution every 120 frames
inline constexpr uint8_t PAGE_B_BIT = 0x40;

// frameCounter = 0, mode 13h, palette, glyph table, height map, light table, light paths,
// pathIndex = 0: in that order.
void startShow();

// A frame's picture: count it, shade with the two lights at pathIndex, draw the page,
// present.
void renderFrame();

// A frame's end: true when a keystroke waits (the loop ends; pathIndex stays); otherwise
// pathIndex advances and false is returned.
bool keyEndsShow();

// Backbuffer rows 2..199 to screen rows 1..198 (one row up); screen rows 0 and 199 are
// never written. Then the platform shows the screen.
void presentFrame();

// Takes the keystroke, text mode, the farewell on standard output, exit status 1.
[[noreturn]] void endShow();

// The whole program: start-up, frames until a key, the exit sequence. Never returns.
[[noreturn]] void runShow();
