// saver_platform.cpp -- the platform as a screensaver hack: `screen` drawn through the
// colour registers into a foreign X window (or a window of its own), at 4:3, sharp,
// letterboxed, by the window's presentation (sdl/present.h). No keystroke ever waits;
// SIGTERM ends the program at once and quietly.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/common/colour_registers.h"
#include "platform/os/interrupts.h"
#include "platform/platform.h"
#include "platform/saver/saver.h"
#include "platform/sdl/present.h"
#include "platform/sdl/window_session.h"
#include "platform/sdl/window_system.h"

namespace {

// The show's pace, as in its own window.
constexpr int FRAME_RATE = BBSTRO_FRAME_RATE;
// The window of its own, when no window is given.
constexpr int OWN_WIDTH = 960;
constexpr int OWN_HEIGHT = 720;

uint64_t foreignWindow;

// One line on stderr, with SDL's own word when it has one; exit status 2.
[[noreturn]] void fail(const char* cause) {
    const char* sdlMessage = SDL_GetError();
    if (sdlMessage && *sdlMessage)
        std::fprintf(stderr, "bbstro-saver: %s (SDL: %s)\n", cause, sdlMessage);
    else
        std::fprintf(stderr, "bbstro-saver: %s\n", cause);
    SDL_Quit();
    std::exit(2);
}

// The daemon ends a hack with SIGTERM when the user comes back, and may destroy its
// window straight after. Both end the show here, between frames, with nothing printed (a
// screensaver has no console) and nothing to clean up: the window is not ours, and the X
// server lets go of the rest when the connection closes. A signal ends the program as
// the signal itself would; a window gone (or its own window closed), with status 0.
void endIfAsked() {
    if (os::interruptedBy()) os::endInterrupted();
    if (windowLost()) std::_Exit(0);
}

// Keys and buttons are not looked at: they are the daemon's business.
void pumpEvents() {
    SDL_Event e;
    while (!windowSystemLost() && SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) std::_Exit(0);  // its own window closed
        redrawAfter(e);
    }
}

// Between frames: the events, then the end if it was asked for.
void betweenFrames() {
    pumpEvents();
    endIfAsked();
}

// SDL asks a foreign window for keyboard, pointer and focus events as it would for its
// own. Ask only for what drawing needs (exposure, size), so that the window's owner
// alone hears its keyboard and pointer.
void leaveInputToOwner() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(session.window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XSelectInput(info.info.x11.display, info.info.x11.window, ExposureMask | StructureNotifyMask);
    XFlush(info.info.x11.display);
}

// Whether the window exists, asked on a connection of its own with X errors caught, so
// that a wrong id is reported as such rather than by Xlib's fatal error handler.
bool windowExists(uint64_t id) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XWindowAttributes attributes;
    const Status found = XGetWindowAttributes(display, static_cast<Window>(id), &attributes);
    XSetErrorHandler(before);
    XCloseDisplay(display);
    return found != 0;
}

void openWindow() {
    const PresentChoice choice = presentationChoiceOrExit("bbstro-saver");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");  // it is the screensaver
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");       // SIGINT and SIGTERM are caught below
    os::catchInterrupts();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) fail("SDL could not start its video subsystem");
    SDL_ClearError();  // what SDL noted on the way in (a failed probe) is not about what follows
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool x11 = driver && std::strcmp(driver, "x11") == 0;
    if (foreignWindow != 0 && !x11) {
        // SDL fell back to a headless driver (or another window system): the id means nothing there.
        fail("no X display to find the window on (is DISPLAY set?)");
    }
    if (foreignWindow == 0 && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if (!(asked && *asked)) fail("no display found, SDL fell back to a headless video driver (is DISPLAY set?)");
    }
    if (foreignWindow != 0 && !windowExists(foreignWindow)) {
        std::fprintf(stderr, "bbstro-saver: there is no window 0x%llx on the X display\n",
                     static_cast<unsigned long long>(foreignWindow));
        SDL_Quit();
        std::exit(2);
    }
    PresentPath path = PresentPath::FRAMEBUFFER;
    if (!choosePresentation(choice, path)) fail("SDL could not restart its video after asking GL");
    if (foreignWindow != 0) {
        // SDL takes the X window id in a pointer.
        const auto id = static_cast<uintptr_t>(foreignWindow);
        session.window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(id));  // NOLINT(performance-no-int-to-ptr)
        if (!session.window) fail("SDL could not draw into the window given");
        leaveInputToOwner();
    } else {
        session.window = SDL_CreateWindow("bbstro-saver", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, OWN_WIDTH,
                                          OWN_HEIGHT, SDL_WINDOW_RESIZABLE);
        if (!session.window) fail("SDL could not open a window");
    }
    watchWindow(session.window);
    if (!openPresentation(session.window, path, false)) fail("SDL could not show a picture in the window");
    watchWindow(session.window);  // after the presentation too: a renderer may have made the window anew
}

}  // namespace

Surface screen;

void drawIntoWindow(uint64_t windowId) { foreignWindow = windowId; }

void showFaultsInstead(const std::string& text) { showSessionTextForever(text, openWindow, betweenFrames); }

void setVideoMode(uint8_t mode) { setSessionVideoMode(mode, openWindow); }

void loadPalette(const uint8_t* levels768) { storePalette(levels768); }

void setPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    storePaletteEntry(index, red, green, blue);
}

void showScreen() { showSessionScreen(FRAME_RATE, betweenFrames); }

// No key ever ends the screensaver.
bool keyWaiting() {
    if (session.window) pumpEvents();
    endIfAsked();
    return false;
}

// No keystroke ever comes: waits until the program is ended.
void readKey() {
    for (;;) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 10) && e.type == SDL_QUIT) std::_Exit(0);
        endIfAsked();
    }
}

// A screensaver has no console to write to, and the show never gets this far: there is
// no farewell.
void printDollarString(const char*) {}

void exitProgram(int status) {
    closeSessionWindow();
    std::exit(status);
}
