// show_fixtures.h -- the show as the unit tests of its outputs expect it: its frames drawn
// by the plain routines (each once, kept), and its colour registers (the base palette and
// the two text colours).
#pragma once

#include <cstring>
#include <map>

#include "driver/driver.h"
#include "platform/common/colour_registers.h"
#include "platform/null/null_platform.h"
#include "reference/reference_show.h"
#include "tables/palette.h"

// The show's frame `n`, computed here with the plain routines.
inline const Surface& showFrame(long n) {
    static std::map<long, Surface> frames;
    static bool built = [] {
        fake::reset();
        fake::platform.logCalls = false;
        startShow();
        return true;
    }();
    (void)built;
    auto it = frames.find(n);
    if (it == frames.end()) {
        Surface s, work;
        reference::screenOfFrame(s, work, n);
        it = frames.emplace(n, s).first;
    }
    return it->second;
}

inline ColourRegisters showRegisters() {
    ColourRegisters registers;
    std::memcpy(registers.level.data(), basePalette.data(), 768);
    for (int c = 0; c < 3; ++c) {
        registers.level[3 * SHADOW_COLOUR + c] = SHADOW_LEVELS.red;
        registers.level[3 * TEXT_COLOUR + c] = TEXT_LEVELS.red;
    }
    return registers;
}
