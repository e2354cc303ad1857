// window_system.h -- what SDL does not say about the window system: whether it renders
// on a GPU at all, and the window going away under the program.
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

// What the window system says of direct (GPU) rendering, asked without loading any GL:
// NO when the X server in DISPLAY offers neither DRI3 nor DRI2 (Xvfb, Xvnc, a remote
// display: GL there can only be a software rasteriser), YES when it offers one, UNKNOWN
// on other window systems or when the server cannot be asked.
enum class DirectRendering { UNKNOWN, NO, YES };
DirectRendering directRenderingOffered();
