// window.h -- what bbstro's command line tells the window's platform beyond the show.
#pragma once

#include <string>

// The show ends by itself `seconds` after this call, as a key would (a kiosk, a login
// screen); 0: only a key ends it. Call before runShow().
void endShowAfter(int seconds);

// Where the farewell screen would come by itself (--farewell-screen, or a console of its
// own on Windows), opens the window as the 80x25 text screen holding `text` (code page 437
// bytes, CR LF a line), until a key, a click, closing it or the farewell's time; then
// closes it. False, doing nothing, elsewhere. Call after applyFarewellScreenOptions, instead
// of runShow.
bool showFaultsScreen(const std::string& text);
