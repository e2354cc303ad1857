// sdl_platform.cpp -- the platform on SDL2: mode 13h is a window showing `screen` through
// the colour registers, at 4:3, sharp, letterboxed; the keyboard is the window's.
// main() is the show's own, not SDL's: on Windows SDL would otherwise rename it.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/common/colour_registers.h"
#include "platform/platform.h"

#ifndef BBSTRO_FRAME_RATE
#define BBSTRO_FRAME_RATE 30
#endif
#ifndef BBSTRO_WINDOWED
#define BBSTRO_WINDOWED 0
#endif

namespace {

// Frames per second the show is paced to; 0 runs it as fast as the machine allows. The
// original ran unpaced on a 386, which today would turn the lights into a blur.
constexpr int FRAME_RATE = BBSTRO_FRAME_RATE;
// Start in a resizable window instead of full-screen on the desktop.
constexpr bool WINDOWED = BBSTRO_WINDOWED;
constexpr int WINDOWED_WIDTH = 960;
constexpr int WINDOWED_HEIGHT = 720;
// The VGA's 320x200 filled a 4:3 tube, so each pixel is 1.2 times as tall as wide.
constexpr int DISPLAY_HEIGHT = 240;

using Clock = std::chrono::steady_clock;

SDL_Window* window;
SDL_Renderer* renderer;
SDL_Texture* texture;
int waitingKeys;  // keystrokes seen and not yet taken by readKey
std::array<uint32_t, 256> lookup;
uint32_t lookupVersion = ~0u;
std::array<uint32_t, SURFACE_SIZE> pixels;
Clock::time_point nextSlot;
bool scheduleRunning;

[[noreturn]] void noDisplay(const char* cause) {
    const char* sdlMessage = SDL_GetError();
    std::fprintf(stderr, "bbstro: no usable display: %s (SDL: %s)\n", cause,
                 sdlMessage && *sdlMessage ? sdlMessage : "no error reported");
    SDL_Quit();
    std::exit(2);
}

// A key-down of any key but a bare modifier or lock key makes a keystroke, as on the PC.
bool makesKeystroke(SDL_Keycode key) {
    switch (key) {
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI:
        case SDLK_MODE:
        case SDLK_CAPSLOCK:
        case SDLK_NUMLOCKCLEAR:
        case SDLK_SCROLLLOCK:
            return false;
        default:
            return true;
    }
}

void drawWindow() {
    if (lookupVersion != colourRegisters.version) {
        buildColourLookup(lookup, PixelOrder::ARGB8888);
        lookupVersion = colourRegisters.version;
    }
    indexedToPixels(screen.data(), SURFACE_SIZE, lookup, pixels.data());
    SDL_UpdateTexture(texture, nullptr, pixels.data(), SCREEN_WIDTH * 4);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const SDL_Rect picture = {0, 0, SCREEN_WIDTH, DISPLAY_HEIGHT};
    SDL_RenderCopy(renderer, texture, nullptr, &picture);
    SDL_RenderPresent(renderer);
}

void handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
            if (makesKeystroke(e.key.keysym.sym)) ++waitingKeys;
            break;
        case SDL_QUIT:  // window closed, SIGINT or SIGTERM: leave through the exit sequence
            ++waitingKeys;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                drawWindow();
            break;
        default:
            break;
    }
}

void pumpEvents() {
    if (!window) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
}

void openWindow() {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest: sharp pixels
    SDL_SetMainReady();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) noDisplay("SDL could not start its video subsystem");
    // SDL falls back to a headless driver when it finds no display, and the show would
    // then wait for a key nobody can press. A headless driver asked for by name is fine.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const auto headless = [] {
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"));
    };
    const char* display = std::getenv("DISPLAY");
    if (headless() && !(asked && *asked) && display && *display) {
        // DISPLAY names an X server, yet SDL went past it. Ask for X11 by name: that
        // either works or says what is wrong with the X server, where the fallback's
        // own message is about something else.
        SDL_VideoQuit();
        if (SDL_VideoInit("x11") != 0) noDisplay("the X server in DISPLAY could not be used");
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (headless() && !(asked && *asked)) {
        char cause[160];
        std::snprintf(cause, sizeof cause,
                      "no display found, SDL fell back to its headless '%s' video driver (is DISPLAY set?)", driver);
        noDisplay(cause);
    }
    if (WINDOWED) {
        window = SDL_CreateWindow("bbstro", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WINDOWED_WIDTH,
                                  WINDOWED_HEIGHT, SDL_WINDOW_RESIZABLE);
    } else {
        // A borderless window the size of the desktop rather than SDL's desktop
        // full-screen, which stays at its created size when no window manager runs.
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) noDisplay("SDL could not read the desktop's size");
        window = SDL_CreateWindow("bbstro", 0, 0, desktop.w, desktop.h, SDL_WINDOW_BORDERLESS);
    }
    if (!window) noDisplay("SDL could not open a window");
    if (!WINDOWED) SDL_ShowCursor(SDL_DISABLE);
    const Uint32 vsync = FRAME_RATE > 0 ? SDL_RENDERER_PRESENTVSYNC : 0;
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) noDisplay("SDL could not create a renderer");
    SDL_RenderSetLogicalSize(renderer, SCREEN_WIDTH, DISPLAY_HEIGHT);  // 4:3, centred, black bars
    texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, SCREEN_WIDTH, SCREEN_HEIGHT);
    if (!texture) noDisplay("SDL could not create the picture's texture");
    SDL_RaiseWindow(window);
}

void closeWindow() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    SDL_Quit();
}

// Waits for this frame's slot on an absolute schedule, sleeping; a frame more than one
// period late restarts the schedule instead of being followed by a burst.
void pace() {
    if (FRAME_RATE <= 0) return;
    constexpr auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / FRAME_RATE;
    const auto now = Clock::now();
    if (!scheduleRunning) {
        scheduleRunning = true;
        nextSlot = now;
    }
    nextSlot += period;
    if (now > nextSlot + period) {
        nextSlot = now;
        return;
    }
    std::this_thread::sleep_until(nextSlot);
}

}  // namespace

Surface screen;

void setVideoMode(uint8_t mode) {
    if (mode == MODE_GRAPHICS_320X200) {
        if (!window) openWindow();
        screen.fill(0);
        drawWindow();
    } else {
        closeWindow();
    }
}

void loadPalette(const uint8_t* levels768) { storePalette(levels768); }

void setPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    storePaletteEntry(index, red, green, blue);
}

void showScreen() {
    if (!window) return;
    drawWindow();
    pumpEvents();
    pace();
}

bool keyWaiting() {
    pumpEvents();
    return waitingKeys > 0;
}

void readKey() {
    while (window && waitingKeys == 0) {
        SDL_Event e;
        if (SDL_WaitEvent(&e)) handle(e);
    }
    if (waitingKeys > 0) --waitingKeys;
}

void printDollarString(const char* text) {
    const char* end = std::strchr(text, '$');
    const std::size_t length = end ? static_cast<std::size_t>(end - text) : std::strlen(text);
    if (std::fwrite(text, 1, length, stdout) != length || std::fflush(stdout) != 0)
        std::fprintf(stderr, "bbstro: the farewell could not be written to standard output: %s\n",
                     std::strerror(errno));
}

void exitProgram(int status) {
    if (window) closeWindow();
    (void)std::fflush(stdout);  // the farewell was flushed, and a failure reported, as it was printed
    std::exit(status);
}
