// term_bench.cpp -- bbstro-term's own cost a frame: each way of drawing the picture in a
// terminal, encoded and written to /dev/null, over the frames of one revolution of the
// show in order (cells send what changed from the frame before); the bytes a frame
// beside it. The frames are made before the timing starts.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "cells_yardstick.h"
#include "driver/driver.h"
#include "platform/common/colour_registers.h"
#include "platform/null/null_platform.h"
#include "platform/platform.h"
#include "platform/term/pictures.h"

namespace {

constexpr int FRAMES = 120;  // one revolution of the lights

const std::vector<Surface>& revolution() {
    static const std::vector<Surface> frames = [] {
        fake::reset();
        fake::platform.logCalls = false;
        startShow();
        std::vector<Surface> made;
        for (int k = 0; k < FRAMES; ++k) {
            renderFrame();
            keyEndsShow();
            made.push_back(screen);
        }
        return made;
    }();
    return frames;
}

void termFrames(benchmark::State& state, PictureMode mode, CellColours colours, size_t budget = 0,
                bool yardstick = false) {
    const std::vector<Surface>& frames = revolution();
    const int devNull = open("/dev/null", O_WRONLY);
    const Placement place = placePicture({80, 25, 0, 0});  // an 80x25 terminal, cells 1:2
    std::string out, error;
    if (mode == PictureMode::CELLS &&
        !(yardstick ? yardstickStartCells : startCells)(place, colours, Charset::UTF8, budget, error))
        return state.SkipWithError(error.c_str());
    size_t bytes = 0;
    long n = 0;
    for (auto _ : state) {
        const Surface& frame = frames[n % FRAMES];
        out.clear();
        switch (mode) {
            case PictureMode::SIXEL:
                if (!encodeSixel(frame, colourRegisters, 0, 0, out, error)) return state.SkipWithError(error.c_str());
                break;
            case PictureMode::KITTY:
                encodeKitty(frame, colourRegisters, place, out);
                break;
            case PictureMode::CELLS:
                (yardstick ? yardstickEncodeCells : encodeCells)(frame, colourRegisters, out);
                break;
        }
        if (write(devNull, out.data(), out.size()) != static_cast<ssize_t>(out.size()))
            return state.SkipWithError("/dev/null did not take the frame");
        bytes += out.size();
        ++n;
    }
    close(devNull);
    if (mode == PictureMode::CELLS) (yardstick ? yardstickStopCells : stopCells)();
    state.SetItemsProcessed(n);
    state.counters["bytes_per_frame"] = n ? static_cast<double>(bytes) / n : 0;
}

void BM_Term_Sixel(benchmark::State& s) { termFrames(s, PictureMode::SIXEL, CellColours::SIXTEEN); }
void BM_Term_Kitty(benchmark::State& s) { termFrames(s, PictureMode::KITTY, CellColours::SIXTEEN); }
// Every change sent (--rate 0).
void BM_Term_Cells16(benchmark::State& s) { termFrames(s, PictureMode::CELLS, CellColours::SIXTEEN); }
void BM_Term_Cells256(benchmark::State& s) { termFrames(s, PictureMode::CELLS, CellColours::TWO_FIFTY_SIX); }
void BM_Term_CellsTruecolour(benchmark::State& s) { termFrames(s, PictureMode::CELLS, CellColours::TRUECOLOUR); }
// As bbstro-term sends them by default: within CELLS_RATE at 30 frames a second.
constexpr size_t BUDGET = CELLS_RATE / 30;
void BM_Term_Cells16Budget(benchmark::State& s) { termFrames(s, PictureMode::CELLS, CellColours::SIXTEEN, BUDGET); }
void BM_Term_Cells256Budget(benchmark::State& s) {
    termFrames(s, PictureMode::CELLS, CellColours::TWO_FIFTY_SIX, BUDGET);
}
void BM_Term_CellsTruecolourBudget(benchmark::State& s) {
    termFrames(s, PictureMode::CELLS, CellColours::TRUECOLOUR, BUDGET);
}

// The cells at 80x25 in 256 colours at the default rate, as a board's caller gets them,
// and as they were drawn before (libchafa with its default threads): the processor time
// of the whole process (every thread) a frame.
void BM_Term_CellsCaller(benchmark::State& s) { termFrames(s, PictureMode::CELLS, CellColours::TWO_FIFTY_SIX, BUDGET); }
void BM_Term_CellsCaller_Yardstick(benchmark::State& s) {
    termFrames(s, PictureMode::CELLS, CellColours::TWO_FIFTY_SIX, BUDGET, true);
}

}  // namespace

BENCHMARK(BM_Term_CellsCaller)->Iterations(2 * FRAMES)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Term_CellsCaller_Yardstick)
    ->Iterations(2 * FRAMES)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

// Whole revolutions, so that every run averages the same frames.
BENCHMARK(BM_Term_Sixel)->Iterations(2 * FRAMES)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Term_Kitty)->Iterations(2 * FRAMES)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Term_Cells16)->Iterations(2 * FRAMES)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Term_Cells256)->Iterations(2 * FRAMES)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Term_CellsTruecolour)->Iterations(2 * FRAMES)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Term_Cells16Budget)->Iterations(2 * FRAMES)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Term_Cells256Budget)->Iterations(2 * FRAMES)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Term_CellsTruecolourBudget)->Iterations(2 * FRAMES)->Unit(benchmark::kMicrosecond);
