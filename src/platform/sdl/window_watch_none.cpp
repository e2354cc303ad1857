// window_watch_none.cpp -- where the window system tells the program through SDL's own
// events (or there is no X11), nothing to watch.
#include "platform/sdl/window_watch.h"

void watchWindow(SDL_Window* /*window*/) {}

bool windowLost() { return false; }

bool windowSystemLost() { return false; }
