// web_export.cpp -- the run of the show in the editor's export modules, and the calls the
// page makes: an animation is made a few frames a call, so that the page can show how far
// it has come between calls.
#include "platform/web/web_export.h"

#include "driver/driver.h"
#include "platform/platform.h"

std::vector<uint8_t> exportOutput;

namespace {

// The run being made: frames before `firstWanted` are made and not kept, the run ends
// after `lastWanted`.
long framesShown;
long firstWanted, lastWanted;
std::unique_ptr<ExportAnimation> animation;  // while one is being made
bool failed;

void startRun(long first, long last) {
    framesShown = 0;
    firstWanted = first;
    lastWanted = last;
    failed = false;
    exportOutput.clear();
    startShow();
}

// Up to `n` more frames of the run.
void runFrames(long n) {
    for (long i = 0; i < n && framesShown < lastWanted && !failed; ++i) {
        renderFrame();
        keyEndsShow();
    }
}

}  // namespace

void runToFrame(long number) {
    animation.reset();
    startRun(number, number);
    runFrames(number);
}

// screen, setVideoMode and the palette: common/memory_screen.cpp.

void showScreen() {
    ++framesShown;
    if (framesShown >= firstWanted && animation && !animation->frame(screen, colourRegisters)) failed = true;
}

// The last frame asked for ends the run: the show's key test sees a key then.
bool keyWaiting() { return framesShown >= lastWanted; }
void readKey() {}
void printDollarString(const char*) {}
void exitProgram(int) { __builtin_trap(); }  // not reached: the runs end before the show's end

// ---- what the editor calls ---------------------------------------------------------------

// Starts this module's animation of `count` frames from frame `first` (counted from 1), as
// `bbstro-record --start first --frames count --scale scale` writes it (GIF, or --format
// webp). False when its encoder cannot start.
EXPORT(bbstro_export_start) bool bbstroExportStart(long first, long count, int scale) {
    startRun(first, first + count - 1);
    animation = openAnimation(scale, BBSTRO_FRAME_RATE);
    return animation != nullptr;
}

// Makes up to `n` more frames of the run started: the frames of the show run so far (its
// last is first + count - 1), or -1 when the encoder failed.
EXPORT(bbstro_export_step) long bbstroExportStep(long n) {
    if (!animation) return -1;
    runFrames(n);
    if (failed) {
        animation.reset();
        return -1;
    }
    return framesShown;
}

// Ends the animation once every frame is made: its size (0: it failed), its bytes at
// bbstro_export_data().
EXPORT(bbstro_export_finish) long bbstroExportFinish() {
    const bool ok = animation && framesShown >= lastWanted && !failed && animation->finish(exportOutput);
    animation.reset();
    return ok ? static_cast<long>(exportOutput.size()) : 0;
}

// The file made last.
EXPORT(bbstro_export_data) const uint8_t* bbstroExportData() { return exportOutput.data(); }
