// show_bench.cpp -- what sets the show's speed: the shader, the text, the whole frame and
// its conversion for the window, each beside the plain yardstick it replaces, and the
// start-up. Every routine is run over all 120 light positions of a revolution.
#include <benchmark/benchmark.h>

#include "../tests/reference/reference_show.h"
#include "driver/board_in_effect.h"
#include "driver/driver.h"
#include "export_yardstick.h"
#include "platform/common/colour_registers.h"
#include "platform/null/null_platform.h"
#include "platform/record/writers.h"
#include "platform/start/board_start.h"
#include "render/shade.h"
#include "scalar_frame.h"
#include "tables/height_map.h"
#include "tables/light_paths.h"
#include "tables/light_table.h"
#include "tables/palette.h"
#include "text/glyphs.h"
#include "text/pages.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace {

// Measures the show's drawing, start-up and export, in several cases running a yardstick and the
// shipped routine on the same input. The benchmarks share the show's global surfaces, tables and
// counters: tablesOnce() sets these up once per process for the drawing ones, while fromTheStart()
// restarts the show for every export run. An export renders a frame, hands it to a writer, closes
// the output and then lets finishExport() record the size and delete it.
constexpr int POSITIONS = 120;

// The library may call a benchmark function several times while it settles on an iteration count;
// the static initialiser runs on the first call only, and outside the timed loops.
void tablesOnce() {
    static const bool built = [] {
        fake::reset();
        fake::platform.logCalls = false;
        startShow();
        return true;
    }();
    (void)built;
}

using ShadeFn = void (*)(Surface&, const Surface&, const LightTable&, LightPoint, LightPoint);

void shadeRevolution(benchmark::State& state, ShadeFn shade) {
    tablesOnce();
    for (auto _ : state) {
        // Both paths are read at the same index, every third entry: k = 0, 1, 119 gives 0, 3, 357.
        for (int k = 0; k < POSITIONS; ++k)
            shade(backBuffer, heightMap, lightTable, lightPath1[3 * k], lightPath2[3 * k]);
        benchmark::ClobberMemory();
    }
    // The reported time is for a whole revolution of 120 frames, while the item rate is in single
    // frames.
    state.SetItemsProcessed(state.iterations() * POSITIONS);  // items = frames
}

void BM_ShadeFrame_Yardstick(benchmark::State& s) { shadeRevolution(s, reference::shadeFrame); }
void BM_ShadeFrame_Portable(benchmark::State& s) { shadeRevolution(s, shadeFramePortable); }
void BM_ShadeFrame_Avx2(benchmark::State& s) {
    // Tested before the loop, since running AVX2 instructions on a processor without them would
    // kill the process.
    if (!shaderHasAvx2()) return s.SkipWithError("no AVX2 on this processor");
    shadeRevolution(s, shadeFrameAvx2);
}
void BM_ShadeFrame_Shipped(benchmark::State& s) { shadeRevolution(s, shadeFrame); }

// The routine is a template argument, so each instance calls it directly and not through a pointer
// as shadeRevolution does.
template <void (*Draw)(Surface&, const GlyphTable&, TextPage)>
void drawPages(benchmark::State& state, bool secondPage) {
    tablesOnce();
    const TextPage page = secondPage ? pageB : pageA;
    for (auto _ : state) {
        Draw(backBuffer, glyphTable, page);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
// The benchmark argument picks the page: 0 draws pageA, 1 draws pageB.
void BM_DrawPage_Yardstick(benchmark::State& s) { drawPages<reference::drawPage>(s, s.range(0)); }
void BM_DrawPage_Shipped(benchmark::State& s) { drawPages<drawPage>(s, s.range(0)); }

// The whole frame as the driver runs it: shade, page, present (the recording platform's
// showScreen does nothing but count).
void BM_WholeFrame_Shipped(benchmark::State& state) {
    tablesOnce();
    for (auto _ : state) {
        for (int k = 0; k < POSITIONS; ++k) {
            renderFrame();
            // The answer is ignored, so the loop length is fixed by POSITIONS; the call stays
            // because it is part of a frame's cost.
            keyEndsShow();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * POSITIONS);
}

void BM_WholeFrame_Yardstick(benchmark::State& state) {
    tablesOnce();
    for (auto _ : state) {
        for (int k = 0; k < POSITIONS; ++k) {
            // Raised before the page is chosen below, so the PAGE_B_BIT test sees the number of
            // the frame being drawn.
            ++show.frameCounter;
            reference::shadeFrame(backBuffer, heightMap, lightTable, lightPath1[show.pathIndex],
                                  lightPath2[show.pathIndex]);
            reference::drawPage(backBuffer, glyphTable, (show.frameCounter & PAGE_B_BIT) ? pageB : pageA);
            presentFrame();
            keyEndsShow();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * POSITIONS);
}

// The whole frame as an ARM build runs it: the portable shader and text, the AVX2 routines
// never chosen; and the same with the vectoriser off (scalar_frame.cpp), as armhf's code is.
void BM_WholeFrame_Portable(benchmark::State& state) {
    tablesOnce();
    for (auto _ : state) {
        for (int k = 0; k < POSITIONS; ++k) {
            ++show.frameCounter;
            shadeFramePortable(backBuffer, heightMap, lightTable, lightPath1[show.pathIndex],
                               lightPath2[show.pathIndex]);
            for (const TextLine* line : (show.frameCounter & PAGE_B_BIT) ? pageB : pageA)
                drawTextLinePortable(backBuffer, glyphTable, line, TEXT_COLOUR, SHADOW_COLOUR);
            presentFrame();
            keyEndsShow();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * POSITIONS);
}

void BM_WholeFrame_Scalar(benchmark::State& state) {
    tablesOnce();
    for (auto _ : state) {
        for (int k = 0; k < POSITIONS; ++k) {
            scalarFrame();
            keyEndsShow();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * POSITIONS);
}

// The window's conversion of a presented frame to 32-bit pixels.
void BM_ScreenToPixels(benchmark::State& state) {
    tablesOnce();
    // Built once outside the loop, so only the per-pixel conversion is timed.
    std::array<uint32_t, 256> lookup;
    buildColourLookup(lookup, PixelOrder::ARGB8888);
    static std::array<uint32_t, SURFACE_SIZE> pixels;
    for (auto _ : state) {
        indexedToPixels(screen.data(), SURFACE_SIZE, lookup, pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// Everything built before the first frame.
void BM_StartUp(benchmark::State& state) {
    // The reset comes once, before timing; from the second iteration on, startShow() runs over the
    // state the last one left.
    fake::reset();
    fake::platform.logCalls = false;
    for (auto _ : state) {
        startShow();
        benchmark::ClobberMemory();
    }
}

// The board file at start-up: a board of every kind of value read from a file, checked and
// made the one in effect (the pages' records and the farewell built), as each program does
// before its first frame.
constexpr const char* BENCH_BOARD = R"(# a board of its own
name = "F\u00f6rde"
dial_1 = "+49 431 555 0100"
dial_2 = "+49 431 55599"
mail = "sysop@foerde.invalid"
world_hq = ["NULL", "VOID"]
polish_hq_1 = ["PIXEL FORGE", "ACME", "ZEROPAGE", "ORB"]
distro_3 = ["GOURAUD", "PHONG", "VOXEL SPACE", "TEXEL", "MIPMAP"]
farewell_4 = ".CALL NOW!"
[page_a]
line_4 = "\u2554\u2550 \u25a0 GeRmAnY \u25a0 \u2550\u2557"
line_12 = "Sysop: ANNA / DiE F\u00d6RDE"
[page_b]
line_2 = "\u00b7\u00b7\u00b7\u00b7WoRlD HQ FoR:\u00b7\u00b7\u00b7\u00b7"
line_15 = ".CaLL ThE F\u00f6RDE."
)";

void BM_BoardFile(benchmark::State& state) {
    // The process id keeps two benchmark runs at the same time from sharing a file.
    const std::string path = "/tmp/bbstro-bench-board-" + std::to_string(getpid()) + ".toml";
    {
        // The inner block closes the stream, which flushes the text to disk before startBoard()
        // reads it.
        std::ofstream out(path, std::ios::binary);
        out << BENCH_BOARD;
    }
    for (auto _ : state) {
        if (!startBoard(path)) state.SkipWithError("the board file was refused");
        benchmark::ClobberMemory();
    }
    (void)std::remove(path.c_str());
    // Puts the built-in board back, so that whatever runs afterwards does not draw the one from
    // the file.
    applyBoard(builtBoard());
}

// Export: each frame made by the show from its first and written by bbstro-record's writers
// (to a file under /tmp), as frames per second; the bytes a frame beside it. The yardsticks
// are the writers as they were: whole GIF frames, PNGs at libpng's default level.
long bytesUnder(const std::string& path) {
    // Gives a file's size, or for a directory the sum of what lies under it, found by recursion; a
    // path that cannot be read by stat counts as 0.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return 0;
    if (!S_ISDIR(st.st_mode)) return st.st_size;
    long total = 0;
    DIR* d = opendir(path.c_str());
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') total += bytesUnder(path + "/" + e->d_name);
    closedir(d);
    return total;
}

std::string benchPath(const char* name) { return std::string("/tmp/bbstro-bench-") + std::to_string(getpid()) + name; }

// Unlike tablesOnce() this restarts on every call, so each export run begins with the same first
// frame and its bytes per frame can be compared.
void fromTheStart() {
    fake::reset();
    fake::platform.logCalls = false;
    startShow();
}

void finishExport(benchmark::State& state, const std::string& path, long frames) {
    state.SetItemsProcessed(frames);
    // The size must be taken before the removal below, and the output must already be finished, or
    // buffered bytes would be missed.
    if (frames > 0) state.counters["bytes_per_frame"] = static_cast<double>(bytesUnder(path)) / frames;
    std::system(("rm -rf '" + path + "'").c_str());
}

void exportFrames(benchmark::State& state, Format format, const char* name) {
    fromTheStart();
    const std::string path = benchPath(name);
    OutputRequest request;
    request.format = format;
    request.path = path;
    // PNG output goes to a directory; the other formats used here go to one file.
    request.directory = format == Format::PNG;
    request.animation = format == Format::ANS;
    std::string error;
    auto sink = openSink(request, error);
    if (!sink) return state.SkipWithError(error.c_str());
    long n = 0;
    for (auto _ : state) {
        renderFrame();
        keyEndsShow();
        // Raised before use, so frames are numbered from 1 and n ends as the number of frames
        // written.
        if (!sink->frame(++n, screen, colourRegisters)) return state.SkipWithError(sink->error().c_str());
    }
    if (!sink->finish()) return state.SkipWithError(sink->error().c_str());
    finishExport(state, path, n);
}
void BM_Export_Raw(benchmark::State& s) { exportFrames(s, Format::RAW, ".raw"); }
void BM_Export_Gif(benchmark::State& s) { exportFrames(s, Format::GIF, ".gif"); }
void BM_Export_Png(benchmark::State& s) { exportFrames(s, Format::PNG, "-frames"); }
// An ANSI animation: its bytes a frame are what a caller's line must carry.
void BM_Export_Ansi(benchmark::State& s) { exportFrames(s, Format::ANS, ".ans"); }

void BM_Export_Gif_Yardstick(benchmark::State& state) {
    fromTheStart();
    const std::string path = benchPath("-yardstick.gif");
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return state.SkipWithError("cannot create the GIF");
    long n = 0;
    {
        // The inner block ends the encoder's life before fclose, because it writes through this
        // FILE.
        YardstickGif gif(file);
        for (auto _ : state) {
            renderFrame();
            keyEndsShow();
            if (!gif.frame(screen, colourRegisters)) return state.SkipWithError("cannot write the GIF");
            ++n;
        }
        if (!gif.finish()) return state.SkipWithError("cannot finish the GIF");
    }
    // fclose writes out what stdio still holds, so a late disk error shows up here, and the size
    // measured next is complete.
    if (std::fclose(file) != 0) return state.SkipWithError("cannot write the GIF");
    finishExport(state, path, n);
}

void BM_Export_Png_Yardstick(benchmark::State& state) {
    fromTheStart();
    const std::string path = benchPath("-yardstick-frames");
    // mkdir fails if the directory exists; finishExport() removes it, so the next run of this
    // function can make it again.
    if (mkdir(path.c_str(), 0700) != 0) return state.SkipWithError("cannot make the frames' directory");
    long n = 0;
    for (auto _ : state) {
        renderFrame();
        keyEndsShow();
        char name[32];
        // The first file is frame-0001.png; past 9999 the number just grows wider. Even a 19-digit
        // count needs 31 bytes with the terminator, so it fits.
        std::snprintf(name, sizeof name, "/frame-%04ld.png", ++n);
        FILE* file = std::fopen((path + name).c_str(), "wb");
        bool ok = file && yardstickPng(file, screen, colourRegisters);
        // ok is tested last so that an opened file is closed even when the PNG failed.
        ok = file && std::fclose(file) == 0 && ok;
        if (!ok) return state.SkipWithError("cannot write a PNG");
    }
    finishExport(state, path, n);
}

}  // namespace

BENCHMARK(BM_Export_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Export_Gif_Yardstick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Export_Gif)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Export_Png_Yardstick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Export_Png)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Export_Ansi)->Iterations(1920)->Unit(benchmark::kMicrosecond);  // both pages, 15 times
BENCHMARK(BM_ShadeFrame_Yardstick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShadeFrame_Portable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShadeFrame_Avx2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShadeFrame_Shipped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawPage_Yardstick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawPage_Shipped)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeFrame_Yardstick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFrame_Shipped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFrame_Portable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFrame_Scalar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenToPixels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartUp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoardFile)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
