// scr_platform.cpp -- the platform as a Windows screensaver: `screen` drawn through the
// colour registers in a window session (sdl/window_session.h), full-screen or into
// the settings dialog's preview box. No keystroke ever waits: what ends a
// screensaver ends the program at once, with status 0 and nothing printed.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/common/colour_registers.h"
#include "platform/os/wide_windows.h"
#include "platform/platform.h"
#include "platform/scr/scr.h"
#include "platform/sdl/present.h"
#include "platform/sdl/scale.h"
#include "platform/sdl/window_session.h"

namespace {

constexpr int FRAME_RATE = BBSTRO_FRAME_RATE;
// Pixels the pointer may wander before it counts as the user coming back: a mouse on a
// shaking desk, or a first motion event sent when the window appears, is no one.
constexpr int MOVE_THRESHOLD = 4;

bool preview;
HWND parent;  // the preview box: the settings dialog's, drawn into, never changed or destroyed
// The monitors other than the one the session's window is on: the same picture, drawn
// into each window's own framebuffer by the fused scaling of sdl/scale.h.
struct OtherMonitor {
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;  // the one `map` was made for
    ScaleMap map;
    ColourLookup lookup;
    const uint8_t* still = nullptr;  // the still picture (session.picture) drawn there, not redrawn until exposed
};
std::vector<OtherMonitor> others;
bool pointerKnown;
int pointerX, pointerY;

// What went wrong, in a message box (there is no console), status 2.
[[noreturn]] void fail(const char* cause) {
    std::string text = std::string("bbstro.scr: ") + cause;
    const char* sdl = SDL_GetError();
    if (sdl && *sdl) text += std::string(" (SDL: ") + sdl + ")";
    SDL_Quit();
    if (!preview) MessageBoxW(nullptr, os::wide(text).c_str(), L"bbstro", MB_OK | MB_ICONERROR);  // SDL says UTF-8
    std::exit(2);
}

// The end of the screensaver: quietly, status 0.
[[noreturn]] void finish() {
    for (OtherMonitor& other : others) SDL_DestroyWindow(other.window);
    closeSessionWindow();  // the preview box, from SDL_CreateWindowFrom, stays
    std::exit(0);
}

void openWindows() {
    const PresentChoice choice = presentationChoiceOrExit("bbstro.scr");
    SDL_SetMainReady();
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");  // it is the screensaver
    if (SDL_Init(SDL_INIT_VIDEO) != 0) fail("SDL could not start its video");
    SDL_ClearError();
    PresentPath path = PresentPath::FRAMEBUFFER;
    // The preview box is another program's window: drawn into through GDI (the window's
    // framebuffer), which works across processes, rather than a Direct3D device on it.
    if (!choosePresentation(preview ? PresentChoice::FRAMEBUFFER : choice, path))
        fail("SDL could not restart its video after asking GL");
    if (preview) {
        if (!IsWindow(parent)) {
            SDL_Quit();
            std::exit(2);  // the dialog is gone already: nobody to tell
        }
        session.window = SDL_CreateWindowFrom(parent);
        if (!session.window) fail("SDL could not draw into the preview box");
    } else {
        // Every monitor: the primary one (at 0,0 on Windows) in the session, the others
        // beside it; a monitor inside one already covered (a mirrored one) is left out.
        std::vector<SDL_Rect> monitors;
        for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
            SDL_Rect bounds;
            if (SDL_GetDisplayBounds(i, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) continue;
            const bool primary = bounds.x == 0 && bounds.y == 0;
            monitors.insert(primary ? monitors.begin() : monitors.end(), bounds);
        }
        std::vector<SDL_Rect> covered;
        for (const SDL_Rect& bounds : monitors) {
            bool within = false;
            for (const SDL_Rect& c : covered)
                within = within || (bounds.x >= c.x && bounds.y >= c.y && bounds.x + bounds.w <= c.x + c.w &&
                                    bounds.y + bounds.h <= c.y + c.h);
            if (within) continue;
            covered.push_back(bounds);
            SDL_Window* made = SDL_CreateWindow("bbstro", bounds.x, bounds.y, bounds.w, bounds.h,
                                                SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP);
            if (!made) fail("SDL could not open a window");
            if (!session.window)
                session.window = made;
            else
                others.emplace_back().window = made;
        }
        if (!session.window) fail("SDL found no monitor");
        SDL_ShowCursor(SDL_DISABLE);
        SDL_RaiseWindow(session.window);
    }
    if (!openPresentation(session.window, path, FRAME_RATE > 0)) fail("SDL could not show a picture in the window");
}

// The session's picture on every other monitor: the show's each frame, a still one (the
// faults' text screen) once and again only after `exposed`.
void drawOtherMonitors(bool exposed) {
    const uint8_t* picture = session.picture ? session.picture : screen.data();
    const int width = session.picture ? session.pictureWidth : SCREEN_WIDTH;
    for (OtherMonitor& other : others) {
        SDL_Surface* surface = SDL_GetWindowSurface(other.window);
        if (!surface) continue;
        if (surface != other.surface || surface->w != other.map.rect.w + 2 * other.map.rect.x ||
            width != other.map.sourceWidth) {
            other.surface = surface;
            makeScaleMap(other.map, surface->w, surface->h, width);
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        } else if (session.picture && other.still == session.picture && !exposed) {
            continue;
        }
        other.still = session.picture;
        const SDL_PixelFormat* format = surface->format;
        refreshColourLookup(other.lookup, format->format, colourRegisters,
                            [format](uint8_t r, uint8_t g, uint8_t b) { return SDL_MapRGB(format, r, g, b); });
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) continue;
        auto* pixels = static_cast<uint8_t*>(surface->pixels);
        switch (format->BytesPerPixel) {
            case 4:
                scalePicture<4>(picture, other.lookup.pixel, other.map, pixels, surface->pitch);
                break;
            case 3:
                scalePicture<3>(picture, other.lookup.pixel, other.map, pixels, surface->pitch);
                break;
            case 2:
                scalePicture<2>(picture, other.lookup.pixel, other.map, pixels, surface->pitch);
                break;
            default:
                scalePicture<1>(picture, other.lookup.pixel, other.map, pixels, surface->pitch);
                break;
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(other.window);
    }
}

bool pointerMovedFar(int x, int y) {
    if (!pointerKnown) {
        pointerKnown = true;
        pointerX = x;
        pointerY = y;
        return false;
    }
    return std::abs(x - pointerX) > MOVE_THRESHOLD || std::abs(y - pointerY) > MOVE_THRESHOLD;
}

// Full-screen, the user coming back ends it; the preview ends with its box. The box's
// owner paints it when it likes, and its messages are not SDL's to hear: each frame draws
// all of it again, bars too (a small box: cheap), and so does each look while a still
// picture is shown, which nothing else redraws.
void pumpEvents() {
    if (preview && !IsWindow(parent)) finish();
    if (preview) {
        presentationInvalidated();
        if (session.picture) drawSessionWindow();
    }
    bool exposed = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                finish();
            case SDL_KEYDOWN:
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEWHEEL:
                if (!preview) finish();
                break;
            case SDL_MOUSEMOTION: {
                int x = 0, y = 0;
                SDL_GetGlobalMouseState(&x, &y);
                if (!preview && pointerMovedFar(x, y)) finish();
                break;
            }
            default:
                exposed = redrawAfter(e) || exposed;
                break;
        }
    }
    drawOtherMonitors(exposed);
}

}  // namespace

Surface screen;

void runFullScreen() { preview = false; }

void runInPreview(uintptr_t box) {
    preview = true;
    parent = reinterpret_cast<HWND>(box);  // NOLINT(performance-no-int-to-ptr): Windows gives it as a number
}

void showFaultsInstead(const std::string& text) { showSessionTextForever(text, openWindows, pumpEvents); }

// The text mode never comes: the show does not end but by finish().
void setVideoMode(uint8_t mode) {
    if (mode == MODE_GRAPHICS_320X200) setSessionVideoMode(mode, openWindows);
}

void loadPalette(const uint8_t* levels768) { storePalette(levels768); }

void setPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    storePaletteEntry(index, red, green, blue);
}

void showScreen() { showSessionScreen(FRAME_RATE, pumpEvents); }

// No key reaches the show: what ends a screensaver ends the program in pumpEvents.
bool keyWaiting() {
    if (session.window) pumpEvents();
    return false;
}

void readKey() {
    for (;;) {
        pumpEvents();
        SDL_Delay(10);
    }
}

// A screensaver has no console, and the show never gets this far: no farewell.
void printDollarString(const char*) {}

void exitProgram(int /*status*/) { finish(); }
