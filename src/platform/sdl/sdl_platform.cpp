// sdl_platform.cpp -- the platform on SDL2: mode 13h is a window showing `screen` through
// the colour registers, at 4:3, sharp, letterboxed; the keyboard is the window's.
// main() is the show's own, not SDL's: on Windows SDL would otherwise rename it.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/common/colour_registers.h"
#include "platform/os/console.h"
#include "platform/platform.h"
#include "platform/sdl/window_watch.h"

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
bool endNoted;    // the window's loss or the terminal's hang-up has made its keystroke
std::array<uint32_t, 256> lookup;
uint32_t lookupVersion = ~0u;
std::array<uint32_t, SURFACE_SIZE> pixels;
Clock::time_point nextSlot;
bool scheduleRunning;

// What a user can act on: which display was tried and why it failed, on one line. A
// machine without a display can still make the show into files.
[[noreturn]] void noDisplay(const char* what) {
    std::fprintf(stderr, "bbstro: %s (bbstro-record writes the show to files without a display)\n", what);
    SDL_Quit();
    std::exit(2);
}

// The display is there but would not give what the show needs.
[[noreturn]] void failed(const char* what) {
    std::fprintf(stderr, "bbstro: %s: %s\n", what, SDL_GetError());
    SDL_Quit();
    std::exit(2);
}

bool driverIs(const char* driver, const char* name) { return driver && !std::strcmp(driver, name); }

bool sdlHasDriver(const char* name) {
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
        if (driverIs(SDL_GetVideoDriver(i), name)) return true;
    return false;
}

// Starts SDL's video on the display the environment names. Where SDL can speak X11 and no
// Wayland display is named, X11 it is: SDL would otherwise go on to probe Wayland (which
// prints its own complaint) and fall back to a headless driver.
void startVideo() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool chosen = asked && *asked;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool x11 = chosen ? driverIs(asked, "x11") : sdlHasDriver("x11") && !(wayland && *wayland);
    char what[400];
    if (x11) {
        if (!display || !*display) noDisplay("cannot open a display: DISPLAY is not set");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::snprintf(what, sizeof what, "cannot open display \"%s\": no X server there accepted the connection",
                          display);
            noDisplay(what);
        }
        return;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::snprintf(what, sizeof what, "cannot open a display%s%s: %s", chosen ? " with SDL_VIDEODRIVER=" : "",
                      chosen ? asked : "", SDL_GetError());
        noDisplay(what);
    }
    // A headless driver runs a show nobody sees, waiting for a key nobody can press; asked
    // for by name it is fine.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!chosen && (driverIs(driver, "offscreen") || driverIs(driver, "dummy"))) {
        if (wayland && *wayland) {
            std::snprintf(what, sizeof what, "cannot open Wayland display \"%s\"", wayland);
            noDisplay(what);
        }
        noDisplay("cannot open a display: none found (DISPLAY and WAYLAND_DISPLAY are not set)");
    }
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
    if (windowLost()) return;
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

// The window destroyed by another client, or the terminal hanging up, end the show like
// closing the window: one keystroke, once.
void noteLostWindowOrConsole() {
    if (endNoted || !(windowLost() || consoleHungUp())) return;
    endNoted = true;
    ++waitingKeys;
}

void pumpEvents() {
    if (!window) return;
    SDL_Event e;
    while (!windowSystemLost() && SDL_PollEvent(&e)) handle(e);
    noteLostWindowOrConsole();
}

void openWindow() {
    prepareConsole();
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest: sharp pixels
    SDL_SetMainReady();
    startVideo();
    if (WINDOWED) {
        window = SDL_CreateWindow("bbstro", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WINDOWED_WIDTH,
                                  WINDOWED_HEIGHT, SDL_WINDOW_RESIZABLE);
    } else {
        // A borderless window the size of the desktop rather than SDL's desktop
        // full-screen, which stays at its created size when no window manager runs.
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) failed("SDL could not read the desktop's size");
        window = SDL_CreateWindow("bbstro", 0, 0, desktop.w, desktop.h, SDL_WINDOW_BORDERLESS);
    }
    if (!window) failed("SDL could not open a window");
    if (!WINDOWED) SDL_ShowCursor(SDL_DISABLE);
    const Uint32 vsync = FRAME_RATE > 0 ? SDL_RENDERER_PRESENTVSYNC : 0;
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) failed("SDL could not create a renderer");
    SDL_RenderSetLogicalSize(renderer, SCREEN_WIDTH, DISPLAY_HEIGHT);  // 4:3, centred, black bars
    texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, SCREEN_WIDTH, SCREEN_HEIGHT);
    if (!texture) failed("SDL could not create the picture's texture");
    SDL_RaiseWindow(window);
    watchWindow(window);
}

void closeWindow() {
    // A window another client destroyed, or a dead connection: tearing down what SDL holds
    // would only raise more X errors, so the process's end frees it.
    if (windowLost()) {
        texture = nullptr;
        renderer = nullptr;
        window = nullptr;
        return;
    }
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
    // Waits in short steps: a hang-up or the window's loss is no SDL event.
    while (window && waitingKeys == 0) {
        SDL_Event e;
        if (!windowSystemLost() && SDL_WaitEventTimeout(&e, 100)) handle(e);
        noteLostWindowOrConsole();
    }
    if (waitingKeys > 0) --waitingKeys;
}

// A farewell that cannot be written (a closed pipe, a full disk, a closed standard output)
// is said on stderr; the exit status stays the show's.
void printDollarString(const char* text) {
    const char* end = std::strchr(text, '$');
    std::string reason;
    if (!writeConsole(text, end ? static_cast<std::size_t>(end - text) : std::strlen(text), reason))
        (void)std::fprintf(stderr, "bbstro: the farewell could not be written to standard output: %s\n",
                           reason.c_str());
}

void exitProgram(int status) {
    if (window) closeWindow();
    std::exit(status);
}
