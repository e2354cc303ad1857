// window_watch.h -- notices the window going away under the program, on window systems
// where that is not an event SDL delivers.
#pragma once

#include <SDL.h>

// Starts watching `window` (a window of the running SDL video driver). Under X11, another
// client destroying the window (xdotool windowclose, with no window manager to ask the
// program first) or killing the connection (xkill) makes Xlib print an error and exit
// with no word from the program; once watched, either only sets windowLost, so the show
// can end through its exit sequence. Other X errors are left to the handler before. Does
// nothing where there is nothing to watch (other drivers, other systems). Called again,
// it watches the new window instead.
void watchWindow(SDL_Window* window);

// True once the watched window or the connection to its window system is gone. Drawing
// into it afterwards is harmless but shows nothing.
bool windowLost();

// True once the connection itself is gone: nothing more may be asked of the window
// system (destroying the window included); only the process's end cleans up.
bool windowSystemLost();
