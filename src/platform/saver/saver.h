// saver.h -- the screensaver backend: the show drawn into a window that another program
// owns (XScreenSaver's, or a settings dialog's preview), or into a window of its own.
//
// Unlike the window of the show, it never ends on a key: the keyboard and the pointer
// belong to the screensaver daemon, which ends the hack with SIGTERM on activity. SIGTERM
// and SIGINT end it at once and quietly (no farewell), as the signal itself would: the
// handler puts the default action back and raises the signal again, so the daemon sees
// a death by that signal. keyWaiting is never true, so the show runs until then.
#pragma once

#include <cstdint>
#include <string>

// Where the show is drawn: 0 opens a resizable window of its own; anything else is the X
// window id of a window that exists and stays another program's. The picture takes the
// window's size at 4:3, letterboxed in black, with sharp pixels; it follows the window
// when that is resized. Call before runShow().
void drawIntoWindow(uint64_t windowId);

// After drawIntoWindow, instead of the show: the 80x25 text screen holding `text` (code page
// 437 bytes, CR LF a line: a bad board's faults; there is nobody to read standard error),
// drawn into the window until the daemon ends the hack as it ends the show.
[[noreturn]] void showFaultsInstead(const std::string& text);
