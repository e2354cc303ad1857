// window_session.h -- what the show's window and the saver do alike with their one SDL
// window: refusing a presentation nobody offers, opening on setVideoMode's graphics mode,
// drawing, redrawing when exposed or resized, pacing, and closing (or letting go of a
// window that is already lost). Each backend makes its own window (its own kind, its own
// checks) and reads its own events; the rest is here, once.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/common/pacing.h"
#include "platform/common/text_screen.h"
#include "platform/sdl/present.h"

struct WindowSession {
    SDL_Window* window = nullptr;  // the show's window, from open() until closed
    PaceSchedule schedule;
    // What the window shows, drawn whole at each redraw: `screen` (null), or the text
    // screen's 640x200 picture (showSessionText) until the graphics mode is set again.
    const uint8_t* picture = nullptr;
    int pictureWidth = SCREEN_WIDTH;
};
extern WindowSession session;

// The presentation BBSTRO_PRESENTATION asks for; any other value than renderer,
// framebuffer or auto is said on stderr under `program`'s name, and ends it with status 2.
PresentChoice presentationChoiceOrExit(const char* program);

// setVideoMode on a window: the graphics mode makes the window with `open` (once) and shows
// a black screen; the text mode closes it.
void setSessionVideoMode(uint8_t mode, void (*open)());

// showScreen on a window: `screen` drawn, then `pumpEvents` (the backend's events, and
// whatever else it does between frames), then this frame's slot on the schedule waited
// for (sleeping; not at all when `frameRate` is 0). Nothing without a window.
void showSessionScreen(int frameRate, void (*pumpEvents)());

// The window shows `text`, the 80x25 text screen, light grey on black, instead of `screen`:
// drawn now, the text screen's two colours in the registers, and again at every redraw,
// until setSessionVideoMode's graphics mode. Called again when the text has changed.
void showSessionText(const TextScreen& text);

// Instead of the show, `text` (a bad board's faults) on the 80x25 text screen, in the
// window `open` makes: for a saver, whose window has nobody to read stderr. Drawn once and
// again only when the backend's events (`pumpEvents`, run as events come) expose it; it
// ends only as those events, or a signal, end the program.
[[noreturn]] void showSessionTextForever(const std::string& text, void (*open)(), void (*pumpEvents)());

// The window's picture (session.picture) through the presentation, unless the window is lost.
void drawSessionWindow();

// Redraws all of the window after an event that exposed or resized it; true for those.
bool redrawAfter(const SDL_Event& event);

// Frees the presentation and the window and ends SDL's video. A window another client
// destroyed, or a dead connection, is only forgotten: tearing it down would raise more X
// errors, and the process's end frees it. A foreign window stays: SDL lets go of it
// without destroying it.
void closeSessionWindow();
