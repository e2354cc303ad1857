// window_system_x11.cpp -- X11: the server's rendering extensions, and the window going away
// (Xlib's error handlers).
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>

#include "platform/sdl/window_system.h"

namespace {

Window watched;
bool lost;
bool connectionLost;
XErrorHandler previousHandler;

// X errors arrive after the request that caused them; the ones that say our window no
// longer exists are taken here. Every other one goes on to the handler before (SDL's,
// which ends in Xlib's default: a message and exit), a window of another client that has
// gone included (a window manager's, named in a root property it left behind).
int onError(Display* display, XErrorEvent* error) {
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) && error->resourceid == watched) {
        lost = true;
        return 0;
    }
    return previousHandler ? previousHandler(display, error) : 0;
}

// Called by Xlib when the connection has broken; returning (instead of Xlib's exit) leaves
// the connection dead, every later request a no-op.
void onConnectionLost(Display* /*display*/, void* /*unused*/) {
    lost = true;
    connectionLost = true;
}

int onIoError(Display* /*display*/) { return 0; }

}  // namespace

void watchWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    watched = info.info.x11.window;
    lost = false;
    const XErrorHandler before = XSetErrorHandler(onError);
    if (before != onError) previousHandler = before;
    XSetIOErrorHandler(onIoError);
    XSetIOErrorExitHandler(info.info.x11.display, onConnectionLost, nullptr);
}

bool windowLost() { return lost; }

bool windowSystemLost() { return connectionLost; }

DirectRendering directRenderingOffered() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return DirectRendering::UNKNOWN;
    int opcode = 0, event = 0, error = 0;
    const bool offered = XQueryExtension(display, "DRI3", &opcode, &event, &error) ||
                         XQueryExtension(display, "DRI2", &opcode, &event, &error);
    XCloseDisplay(display);
    return offered ? DirectRendering::YES : DirectRendering::NO;
}
