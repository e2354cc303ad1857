// window_session.cpp -- the window's course shared by the show's window and the saver.
#include "platform/sdl/window_session.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/common/colour_registers.h"
#include "platform/platform.h"
#include "platform/sdl/window_system.h"

// Carries one SDL window from opening to closing, with session.window as the shared sign that it
// is open. setSessionVideoMode opens or closes it, showSessionScreen runs a frame, and a backend's
// event code can call redrawAfter to repaint between frames. Drawing goes through
// drawSessionWindow, which skips a lost window.
WindowSession session;

PresentChoice presentationChoiceOrExit(const char* program) {
    PresentChoice choice = PresentChoice::AUTOMATIC;
    if (!presentationAsked(choice)) {
        (void)std::fprintf(stderr, "%s: BBSTRO_PRESENTATION=\"%s\": use renderer, framebuffer or auto\n", program,
                           std::getenv("BBSTRO_PRESENTATION"));
        std::exit(2);
    }
    return choice;
}

namespace {

// The picture of showSessionText: one at a time, as there is one window.
std::array<uint8_t, TEXT_SCREEN_WIDTH * TEXT_SCREEN_HEIGHT> textPixels;

// How often a saver showing its faults looks for what comes as no event (a signal, a
// preview's box closed): a look, not a redraw.
constexpr Uint32 STILL_WAKE_MS = 100;

}  // namespace

void drawSessionWindow() {
    if (windowLost()) return;
    if (session.picture)
        presentPicture(session.picture, colourRegisters, session.pictureWidth);
    else
        presentPicture(screen.data());
}

void showSessionText(const TextScreen& text) {
    drawTextScreen(text, romFont8x8(), textPixels.data());
    session.picture = textPixels.data();
    session.pictureWidth = TEXT_SCREEN_WIDTH;
    storePaletteEntry(TEXT_BACKGROUND, 0, 0, 0);
    storePaletteEntry(TEXT_FOREGROUND, TEXT_GREY_LEVEL, TEXT_GREY_LEVEL, TEXT_GREY_LEVEL);
    presentationInvalidated();
    drawSessionWindow();
}

void showSessionTextForever(const std::string& text, void (*open)(), void (*pumpEvents)()) {
    TextScreen faults;
    writeText(faults, text.data(), text.size());
    if (!session.window) open();
    showSessionText(faults);
    for (;;) {
        pumpEvents();
        (void)SDL_WaitEventTimeout(nullptr, STILL_WAKE_MS);  // left in the queue for pumpEvents
    }
}

void setSessionVideoMode(uint8_t mode, void (*open)()) {
    session.picture = nullptr;
    session.pictureWidth = SCREEN_WIDTH;
    if (mode == MODE_GRAPHICS_320X200) {
        if (!session.window) open();
        screen.fill(0);
        drawSessionWindow();
    } else {
        closeSessionWindow();
    }
}

void showSessionScreen(int frameRate, void (*pumpEvents)()) {
    if (!session.window) return;
    drawSessionWindow();
    pumpEvents();
    // This frame's slot on the schedule (pacing.h), slept for, not spun.
    const PaceClock::duration period = periodOf(frameRate);
    // A zero period leaves the schedule untouched as well as skipping the sleep.
    if (period > PaceClock::duration::zero())
        std::this_thread::sleep_until(nextFrameAt(session.schedule, PaceClock::now(), period));
}

bool redrawAfter(const SDL_Event& event) {
    if (event.type != SDL_WINDOWEVENT ||
        (event.window.event != SDL_WINDOWEVENT_EXPOSED && event.window.event != SDL_WINDOWEVENT_SIZE_CHANGED))
        return false;
    presentationInvalidated();
    drawSessionWindow();
    return true;
}

void closeSessionWindow() {
    if (windowLost()) {
        // Forgetting the pointer makes later showSessionScreen calls return at once.
        session.window = nullptr;
        return;
    }
    // The presentation goes before its window, and SDL itself last.
    closePresentation();
    if (session.window) SDL_DestroyWindow(session.window);
    session.window = nullptr;
    SDL_Quit();
}
