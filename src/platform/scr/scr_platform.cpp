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
#include "platform/platform.h"
#include "platform/scr/scr.h"
#include "platform/sdl/present.h"
#include "platform/sdl/window_session.h"

#ifndef BBSTRO_FRAME_RATE
#define BBSTRO_FRAME_RATE 30
#endif

namespace {

constexpr int FRAME_RATE = BBSTRO_FRAME_RATE;
// Pixels the pointer may wander before it counts as the user coming back: a mouse on a
// shaking desk, or a first motion event sent when the window appears, is no one.
constexpr int MOVE_THRESHOLD = 4;

bool preview;
HWND parent;  // the preview box: the settings dialog's, drawn into, never changed or destroyed
std::vector<SDL_Window*> blackWindows;  // the other monitors
bool pointerKnown;
int pointerX, pointerY;

// What went wrong, in a message box (there is no console), status 2.
[[noreturn]] void fail(const char* cause) {
    std::string text = std::string("bbstro.scr: ") + cause;
    const char* sdl = SDL_GetError();
    if (sdl && *sdl) text += std::string(" (SDL: ") + sdl + ")";
    SDL_Quit();
    if (!preview) MessageBoxA(nullptr, text.c_str(), "bbstro", MB_OK | MB_ICONERROR);
    std::exit(2);
}

// The end of the screensaver: quietly, status 0.
[[noreturn]] void finish() {
    for (SDL_Window* black : blackWindows) SDL_DestroyWindow(black);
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
        // Every monitor covered: the show on the primary one, black on the others.
        const int displays = SDL_GetNumVideoDisplays();
        for (int i = 0; i < displays; ++i) {
            SDL_Rect bounds;
            if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
            SDL_Window* made = SDL_CreateWindow("bbstro", bounds.x, bounds.y, bounds.w, bounds.h,
                                                SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP);
            if (!made) fail("SDL could not open a window");
            if (!session.window && bounds.x == 0 && bounds.y == 0) {
                session.window = made;
                continue;
            }
            blackWindows.push_back(made);
            if (SDL_Surface* black = SDL_GetWindowSurface(made)) {
                SDL_FillRect(black, nullptr, SDL_MapRGB(black->format, 0, 0, 0));
                SDL_UpdateWindowSurface(made);
            }
        }
        if (!session.window && !blackWindows.empty()) {  // no monitor at 0,0: the first one
            session.window = blackWindows.front();
            blackWindows.erase(blackWindows.begin());
        }
        if (!session.window) fail("SDL found no monitor");
        SDL_ShowCursor(SDL_DISABLE);
        SDL_RaiseWindow(session.window);
    }
    if (!openPresentation(session.window, path, FRAME_RATE > 0)) fail("SDL could not show a picture in the window");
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
// all of it again, bars too (a small box: cheap).
void pumpEvents() {
    if (preview && !IsWindow(parent)) finish();
    if (preview) presentationInvalidated();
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
                redrawAfter(e);
                break;
        }
    }
}

}  // namespace

Surface screen;

void runFullScreen() { preview = false; }

void runInPreview(uintptr_t box) {
    preview = true;
    parent = reinterpret_cast<HWND>(box);  // NOLINT(performance-no-int-to-ptr): Windows gives it as a number
}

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
