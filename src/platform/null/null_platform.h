// null_platform.h -- the null platform, for the unit tests of the driver and the
// benchmarks: it records every call, delivers keystrokes on a script, and turns
// exitProgram into an exception the caller catches, so a whole run of the show can be
// inspected in-process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace fake {

struct Exit {
    int status;
};

struct Platform {
    std::vector<std::string> calls;  // "setVideoMode 19", "setPaletteEntry 254 16 16 16", ...
    bool logCalls = true;            // off for benchmarks: the log allocates
    int framesShown = 0;
    int keysWaiting = 0;            // keystrokes in the buffer
    int keyArrivesAfterFrame = -1;  // one keystroke joins the buffer once this many frames are shown
    std::string output;             // what printDollarString wrote
    std::function<void()> onShow;   // called at every showScreen, after counting it
};

extern Platform platform;

// A fresh platform (and a black screen) for the next run.
void reset();

// Runs the whole show and returns the exit status it ended with.
int runToExit();

}  // namespace fake
