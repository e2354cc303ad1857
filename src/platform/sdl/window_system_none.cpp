// window_system_none.cpp -- where there is no X11: the window system tells the program
// through SDL's own events, and GL is asked what renders it.
#include "platform/sdl/window_system.h"

void watchWindow(SDL_Window* /*window*/) {}

bool windowLost() { return false; }

bool windowSystemLost() { return false; }

DirectRendering directRenderingOffered() { return DirectRendering::UNKNOWN; }
