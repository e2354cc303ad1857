// scr.h -- the Windows screensaver backend (bbstro.scr): the show full-screen until the
// user comes back, or drawn into the preview box of the Screen Saver Settings dialog.
//
// Unlike the show's own window there is no farewell: a key, a mouse button or a move of
// the mouse ends the full-screen saver at once with status 0, as Windows expects of a
// screensaver; the preview ends, with status 0, when the window it draws in goes.
#pragma once

#include <cstdint>
#include <string>

// Full-screen: the show on every monitor at 4:3, letterboxed, the pointer hidden.
void runFullScreen();

// The preview: the show, letterboxed at 4:3 with sharp pixels, drawn into the window
// `parent` (the dialog's preview box, at the size it has when the preview starts), until
// that window is destroyed.
void runInPreview(uintptr_t parent);

// After runFullScreen or runInPreview, instead of the show: the 80x25 text screen holding
// `text` (code page 437 bytes, CR LF a line: a bad board's faults), drawn into the same
// windows until what ends the screensaver ends it.
[[noreturn]] void showFaultsInstead(const std::string& text);
