// record_platform.cpp -- the platform interface for recording: display memory is a plain
// buffer, the keyboard a counter, and standard output is left to the recording (the
// farewell is not part of it).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/record/record.h"

namespace {

RecordRequest request;
FrameSink* sink;
long framesShown;
int waitingKeys;
volatile std::sig_atomic_t interrupted;
std::chrono::steady_clock::time_point started, lastProgress;

extern "C" void onInterrupt(int) { interrupted = 1; }

[[noreturn]] void fail(const std::string& why) {
    if (request.progress) std::fputc('\n', stderr);
    std::fprintf(stderr, "bbstro-record: %s\n", why.c_str());
    sink->abandon();
    std::exit(1);
}

void showProgress(bool last) {
    const auto now = std::chrono::steady_clock::now();
    if (!last && now - lastProgress < std::chrono::milliseconds(250)) return;
    lastProgress = now;
    const long done = framesShown - request.first + 1;
    const double seconds = std::chrono::duration<double>(now - started).count();
    std::fprintf(stderr, "\rbbstro-record: frame %ld of %ld, %.0f frames/s%s", done, request.count,
                 seconds > 0 ? done / seconds : 0.0, last ? "\n" : "");
}

}  // namespace

void startRecording(const RecordRequest& r, FrameSink& s) {
    request = r;
    sink = &s;
    // A write past a file size limit fails with EFBIG instead of killing the process,
    // and a closed pipe with EPIPE, so the failure is reported and cleaned up.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    started = lastProgress = std::chrono::steady_clock::now();
}

Surface screen;

void setVideoMode(uint8_t mode) {
    if (mode == MODE_GRAPHICS_320X200) screen.fill(0);
}

void loadPalette(const uint8_t* levels768) { storePalette(levels768); }

void setPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    storePaletteEntry(index, red, green, blue);
}

void showScreen() {
    ++framesShown;
    if (interrupted) fail("interrupted; nothing written");
    if (framesShown < request.first) return;
    if (!sink->frame(framesShown, screen, colourRegisters)) fail(sink->error());
    if (request.progress) showProgress(false);
    if (framesShown == request.first + request.count - 1) ++waitingKeys;
}

bool keyWaiting() { return waitingKeys > 0; }

void readKey() {
    if (waitingKeys > 0) --waitingKeys;
}

void printDollarString(const char*) {}

void exitProgram(int) {
    if (request.progress) showProgress(true);
    if (!sink->finish()) fail(sink->error());
    std::exit(0);
}
