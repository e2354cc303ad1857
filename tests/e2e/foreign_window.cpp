// foreign_window.cpp -- a window of another client, for the screensaver test: what a
// screensaver daemon does with its window, in a few lines of Xlib.
//
//   bbstro-foreign-window WIDTH HEIGHT
//
// Maps a black WIDTHxHEIGHT window at 0,0 that asks for its own keyboard and pointer
// events (as the daemon's window would), prints its id ("0x...") and a newline, then
// prints "key" for every key press it is sent and "button" for every button press, until
// it is killed.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    const long width = argc == 3 ? std::strtol(argv[1], nullptr, 10) : 0;
    const long height = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
    if (width < 1 || height < 1 || width > 8192 || height > 8192) {
        (void)std::fputs("usage: bbstro-foreign-window WIDTH HEIGHT (1 to 8192 each)\n", stderr);
        return 2;
    }
    // A busy server has been seen to turn a connection away: a few tries.
    Display* display = nullptr;
    for (int attempt = 0; attempt < 50 && !display; ++attempt) {
        display = XOpenDisplay(nullptr);
        if (!display) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!display) {
        std::fprintf(stderr, "bbstro-foreign-window: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.override_redirect = True;  // placed as asked, with or without a window manager
    attributes.event_mask = KeyPressMask | ButtonPressMask | ExposureMask;
    const Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
    XMapRaised(display, window);
    XSync(display, False);
    // Whoever reads the id learns of a failed write by getting none.
    if (std::printf("0x%lx\n", window) < 0 || std::fflush(stdout) != 0) return 1;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        const char* heard = event.type == KeyPress ? "key\n" : event.type == ButtonPress ? "button\n" : nullptr;
        if (heard && (std::fputs(heard, stdout) < 0 || std::fflush(stdout) != 0)) return 1;
    }
}
