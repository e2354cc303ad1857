// window_platform.cpp -- the platform in a window of its own, on SDL2: mode 13h is a
// window showing `screen` through the colour registers, at 4:3, sharp, letterboxed; the
// keyboard is the window's. Mode 03h closes the window, or, where the farewell screen is
// chosen, turns it into the 80x25 text screen that shows what is printed until the user
// dismisses it.
// main() is the show's own, not SDL's: on Windows SDL would otherwise rename it.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/common/colour_registers.h"
#include "platform/common/text_screen.h"
#include "platform/os/console.h"
#include "platform/platform.h"
#include "platform/sdl/present.h"
#include "platform/sdl/window_session.h"
#include "platform/sdl/window_system.h"
#include "platform/window/farewell_screen.h"
#include "platform/window/keys.h"
#include "platform/window/window.h"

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

int waitingKeys;  // keystrokes seen and not yet taken by readKey
bool endNoted;    // the window's loss or the terminal's hang-up has made its keystroke
bool goAway;      // the window closed, a signal or a hang-up: no text screen after that

FarewellScreen farewellChoice = FarewellScreen::AUTOMATIC;
int farewellSeconds = FAREWELL_SECONDS;
bool textMode;  // the window is the text screen
TextScreen textScreen;
std::chrono::steady_clock::time_point endsAt;  // --seconds; only with endsByTime
bool endsByTime;                               // the time limit has not yet made its keystroke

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

void handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
            if (makesKeystroke(e.key.keysym.sym, e.key.keysym.scancode)) ++waitingKeys;
            break;
        case SDL_QUIT:  // window closed, SIGINT or SIGTERM: leave through the exit sequence
            ++waitingKeys;
            goAway = true;
            break;
        default:
            redrawAfter(e);
            break;
    }
}

// The window destroyed by another client, or the terminal hanging up, end the show like
// closing the window: one keystroke, once; so does the time limit.
void noteLostWindowOrConsole() {
    if (endsByTime && std::chrono::steady_clock::now() >= endsAt) {  // the time up: one keystroke, once
        endsByTime = false;
        ++waitingKeys;
    }
    if (endNoted || !(windowLost() || consoleHungUp())) return;
    endNoted = true;
    goAway = true;
    ++waitingKeys;
}

void pumpEvents() {
    if (!session.window) return;
    SDL_Event e;
    while (!windowSystemLost() && SDL_PollEvent(&e)) handle(e);
    noteLostWindowOrConsole();
}

void openWindow() {
    prepareConsole();
    SDL_SetMainReady();
    const PresentChoice choice = presentationChoiceOrExit("bbstro");
    startVideo();
    PresentPath path = PresentPath::FRAMEBUFFER;
    if (!choosePresentation(choice, path)) failed("SDL could not restart its video after asking GL");
    if (WINDOWED) {
        session.window = SDL_CreateWindow("bbstro", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WINDOWED_WIDTH,
                                          WINDOWED_HEIGHT, SDL_WINDOW_RESIZABLE);
    } else {
        // A borderless window the size of the desktop rather than SDL's desktop
        // full-screen, which stays at its created size when no window manager runs.
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) failed("SDL could not read the desktop's size");
        session.window = SDL_CreateWindow("bbstro", 0, 0, desktop.w, desktop.h, SDL_WINDOW_BORDERLESS);
    }
    if (!session.window) failed("SDL could not open a window");
    if (!WINDOWED) SDL_ShowCursor(SDL_DISABLE);
    // vsync where the path and the display offer it, unless the show runs unpaced.
    if (!openPresentation(session.window, path, FRAME_RATE > 0)) failed("SDL could not show a picture in the window");
    const char* asked = std::getenv("BBSTRO_PRESENTATION");
    if (asked && !std::strcmp(asked, "auto"))
        (void)std::fprintf(stderr, "bbstro: presenting through %s\n", presentationDescription());
    SDL_RaiseWindow(session.window);
    watchWindow(session.window);  // after the presentation: a renderer may have made the window anew
}

bool farewellScreenWanted() {
    if (farewellChoice == FarewellScreen::AUTOMATIC) return consoleIsOwnAlone();
    return farewellChoice == FarewellScreen::SHOWN;
}

// Mode 03h in the window: black, the cursor top-left, the text screen's colours in the
// registers (a mode set reloads them on the VGA too). Keys and clicks made before the text
// screen appeared do not dismiss it unseen.
void openTextScreen() {
    textMode = true;
    textScreen = TextScreen();
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
    showSessionText(textScreen);
}

// The text screen stays until a keystroke (a held key's repeats are none), a mouse button,
// the window closing or lost, a signal, a hang-up or the time is up.
void awaitDismissal() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(farewellSeconds);
    while (std::chrono::steady_clock::now() < deadline && !windowLost() && !consoleHungUp()) {
        SDL_Event e;
        if (windowSystemLost() || !SDL_WaitEventTimeout(&e, 100)) continue;
        switch (e.type) {
            case SDL_KEYDOWN:
                if (!e.key.repeat && makesKeystroke(e.key.keysym.sym, e.key.keysym.scancode)) return;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_QUIT:
                return;
            default:
                redrawAfter(e);
                break;
        }
    }
}

}  // namespace

Surface screen;

void chooseFarewellScreen(FarewellScreen choice, int seconds) {
    farewellChoice = choice;
    farewellSeconds = seconds;
}

void setVideoMode(uint8_t mode) {
    if (mode != MODE_GRAPHICS_320X200) endsByTime = false;  // the show is over: the limit was for it alone
    if (mode != MODE_GRAPHICS_320X200 && session.window && !goAway && !windowLost() && farewellScreenWanted()) {
        openTextScreen();
        return;
    }
    textMode = false;
    setSessionVideoMode(mode, openWindow);
}

void endShowAfter(int seconds) {
    endsByTime = seconds > 0;
    endsAt = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
}

void loadPalette(const uint8_t* levels768) { storePalette(levels768); }

void setPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    storePaletteEntry(index, red, green, blue);
}

void showScreen() { showSessionScreen(FRAME_RATE, pumpEvents); }

bool keyWaiting() {
    pumpEvents();
    return waitingKeys > 0;
}

void readKey() {
    // Waits in short steps: a hang-up or the window's loss is no SDL event.
    while (session.window && waitingKeys == 0) {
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
    const std::size_t length = end ? static_cast<std::size_t>(end - text) : std::strlen(text);
    if (!writeConsole(text, length, reason))
        (void)std::fprintf(stderr, "bbstro: the farewell could not be written to standard output: %s\n",
                           reason.c_str());
    if (textMode && session.window) {
        writeText(textScreen, text, length);
        showSessionText(textScreen);
    }
}

bool showFaultsScreen(const std::string& text) {
    if (!farewellScreenWanted()) return false;
    setVideoMode(MODE_GRAPHICS_320X200);
    openTextScreen();
    writeText(textScreen, text.data(), text.size());
    showSessionText(textScreen);
    awaitDismissal();
    closeSessionWindow();
    return true;
}

void exitProgram(int status) {
    if (textMode && session.window) awaitDismissal();
    if (session.window) closeSessionWindow();
    std::exit(status);
}
