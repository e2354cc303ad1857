// present_bench.cpp -- what showing a frame in the window costs at 1920x1080: the fused
// lookup-and-scale pass against the conversion plus SDL's own stretch it replaces, and each
// presentation path in a real window (the one before this presenter, the renderer, the
// framebuffer), frame by frame, wall time and the whole process's processor time. The
// window benchmarks need a display (bench/ratios.py starts an Xvfb of that size).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "driver/driver.h"
#include "platform/common/colour_registers.h"
#include "platform/null/null_platform.h"
#include "platform/sdl/present.h"
#include "platform/sdl/scale.h"

namespace {

constexpr int WIDTH = 1920;
constexpr int HEIGHT = 1080;

void frameOnScreen() {
    static const bool made = [] {
        fake::reset();
        fake::platform.logCalls = false;
        startShow();
        for (int i = 0; i < 30; ++i) renderFrame();
        return true;
    }();
    (void)made;
}

// The frame converted to 32 bits, then stretched by SDL's software blitter into the 4:3
// rectangle of a window-sized surface cleared first, as SDL's software renderer draws it.
void BM_Scale_ConvertAndSdlStretch(benchmark::State& state) {
    frameOnScreen();
    std::array<uint32_t, 256> lookup;
    buildColourLookup(lookup, PixelOrder::ARGB8888);
    // One pixel format on both sides and no blending, so that SDL takes its fast stretch.
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, SCREEN_WIDTH, SCREEN_HEIGHT, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, WIDTH, HEIGHT, 32, SDL_PIXELFORMAT_RGB888);
    SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
    const PictureRect r = placePicture(WIDTH, HEIGHT);
    SDL_Rect rect = {r.x, r.y, r.w, r.h};
    for (auto _ : state) {
        indexedToPixels(screen.data(), SURFACE_SIZE, lookup, static_cast<uint32_t*>(picture->pixels));
        SDL_FillRect(target, nullptr, 0);
        SDL_BlitScaled(picture, nullptr, target, &rect);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(picture);
    SDL_FreeSurface(target);
}

// The framebuffer path's one pass: colour lookup and nearest-pixel scaling together, the
// bars left alone.
void BM_Scale_Fused(benchmark::State& state) {
    frameOnScreen();
    std::array<uint32_t, 256> lookup;
    buildColourLookup(lookup, PixelOrder::ARGB8888);
    std::vector<uint32_t> target(static_cast<std::size_t>(WIDTH) * HEIGHT);
    ScaleMap map;
    makeScaleMap(map, WIDTH, HEIGHT);
    for (auto _ : state) {
        scalePicture<4>(screen.data(), lookup, map, reinterpret_cast<uint8_t*>(target.data()), WIDTH * 4);
        benchmark::ClobberMemory();
    }
}

// A full-screen-sized borderless window, as the show opens it.
SDL_Window* openBenchWindow(benchmark::State& state) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display (bench/ratios.py starts one)");
        return nullptr;
    }
    SDL_Window* window = SDL_CreateWindow("bbstro-bench", 0, 0, WIDTH, HEIGHT, SDL_WINDOW_BORDERLESS);
    if (!window) state.SkipWithError(SDL_GetError());
    return window;
}

// The window as it was drawn before the presenter: the frame converted into a buffer,
// copied into a streaming texture, the target cleared, the picture copied at the logical
// size, presented (without vsync, so the benchmark measures work, not the display's rate).
void BM_Window_BeforeRenderer(benchmark::State& state) {
    frameOnScreen();
    SDL_Window* window = openBenchWindow(state);
    if (!window) return;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    SDL_RenderSetLogicalSize(renderer, SCREEN_WIDTH, 240);
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, SCREEN_WIDTH, SCREEN_HEIGHT);
    std::array<uint32_t, 256> lookup;
    buildColourLookup(lookup, PixelOrder::ARGB8888);
    static std::array<uint32_t, SURFACE_SIZE> pixels;
    const SDL_Rect picture = {0, 0, SCREEN_WIDTH, 240};
    for (auto _ : state) {
        indexedToPixels(screen.data(), SURFACE_SIZE, lookup, pixels.data());
        SDL_UpdateTexture(texture, nullptr, pixels.data(), SCREEN_WIDTH * 4);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, &picture);
        SDL_RenderPresent(renderer);
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
}

void presentOn(benchmark::State& state, PresentChoice choice, PresentPath path) {
    frameOnScreen();
    PresentPath chosen = path;
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_Init(SDL_INIT_VIDEO) != 0)
        return state.SkipWithError("no display (bench/ratios.py starts one)");
    if (!choosePresentation(choice, chosen)) return state.SkipWithError(SDL_GetError());
    SDL_Window* window = openBenchWindow(state);
    if (!window) return;
    if (!openPresentation(window, chosen, false)) {
        SDL_DestroyWindow(window);
        return state.SkipWithError(SDL_GetError());
    }
    presentPicture(screen.data());  // the bars, once
    for (auto _ : state) presentPicture(screen.data());
    closePresentation();
    SDL_DestroyWindow(window);
}
void BM_Window_Renderer(benchmark::State& s) { presentOn(s, PresentChoice::RENDERER, PresentPath::RENDERER); }
void BM_Window_Framebuffer(benchmark::State& s) { presentOn(s, PresentChoice::FRAMEBUFFER, PresentPath::FRAMEBUFFER); }

}  // namespace

BENCHMARK(BM_Scale_ConvertAndSdlStretch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scale_Fused)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Window_BeforeRenderer)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Window_Renderer)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Window_Framebuffer)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK_MAIN();
