// web_export.cpp -- the web editor's export module: the show run frame by frame as
// bbstro-record runs it (no display, no pacing), each frame asked for handed to the
// recorder's GIF encoder or kept as RGBA for a PNG. Loaded only when the editor exports,
// so the show's own module stays small.
#include <cstring>
#include <vector>

#include "driver/driver.h"
#include "platform/common/colour_registers.h"
#include "platform/common/gif_encoder.h"
#include "platform/platform.h"

#define EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

long framesShown;
long firstWanted, lastWanted;
GifEncoder* encoder;  // while a GIF is being made
bool failed;
std::vector<uint8_t> output;                          // the GIF made last
alignas(16) std::array<uint32_t, SURFACE_SIZE> rgba;  // the frame asked for last, R, G, B, A bytes

int appendOutput(void*, const uint8_t* bytes, int n) {
    output.insert(output.end(), bytes, bytes + n);
    return n;
}

// The show from its start to frame `last`, as the recorder runs it: frames before `first`
// are made and not kept.
void runFrames(long first, long last) {
    framesShown = 0;
    firstWanted = first;
    lastWanted = last;
    startShow();
    do {
        renderFrame();
    } while (!keyEndsShow() && !failed);
}

}  // namespace

// screen, setVideoMode and the palette: common/memory_screen.cpp.

void showScreen() {
    ++framesShown;
    if (framesShown < firstWanted) return;
    if (encoder && !encoder->frame(screen, colourRegisters)) failed = true;
    if (framesShown == lastWanted) {
        std::array<uint32_t, 256> lookup;
        buildColourLookup(lookup, PixelOrder::RGBA_BYTES);
        indexedToPixels(screen.data(), SURFACE_SIZE, lookup, rgba.data());
    }
}

// The last frame asked for ends the run: the show's key test sees a key then.
bool keyWaiting() { return framesShown >= lastWanted; }
void readKey() {}
void printDollarString(const char*) {}
void exitProgram(int) { __builtin_trap(); }  // not reached: the runs end before the show's end

// ---- what the editor calls ---------------------------------------------------------------

// `count` frames from frame `first` (counted from 1) as an animated GIF, as
// `bbstro-record --start first --frames count --scale scale` writes it. Returns its size
// (its bytes at bbstro_export_data()), or 0 when giflib failed.
EXPORT(bbstro_export_gif) long bbstroExportGif(long first, long count, int scale) {
    output.clear();
    failed = false;
    GifEncoder gif;
    gif.scaleX = gif.scaleY = scale;
    gif.frameRate = BBSTRO_FRAME_RATE;
    if (!gif.open(appendOutput, nullptr)) return 0;
    encoder = &gif;
    runFrames(first, first + count - 1);
    encoder = nullptr;
    if (!gif.close() || failed) return 0;
    return static_cast<long>(output.size());
}

EXPORT(bbstro_export_data) const uint8_t* bbstroExportData() { return output.data(); }

// Frame `number` as RGBA bytes, the colours bbstro-record writes.
EXPORT(bbstro_export_frame) const uint32_t* bbstroExportFrame(long number) {
    runFrames(number, number);
    return rgba.data();
}
