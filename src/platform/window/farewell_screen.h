// farewell_screen.h -- whether the window becomes the 80x25 text screen with the farewell
// after the key, for a show started where nobody reads its standard output (a desktop
// menu, a double-click in Explorer). The farewell's bytes go to standard output as well,
// unchanged, whatever is chosen.
#pragma once

enum class FarewellScreen {
    AUTOMATIC,  // shown when the program's console is its own alone (Windows, from Explorer)
    SHOWN,
    NOT_SHOWN,
};

// How long the text screen stays when no key, click or close ends it first.
inline constexpr int FAREWELL_SECONDS = 60;
inline constexpr int FAREWELL_SECONDS_MAX = 3600;

// Called before runShow. Shown, the text screen follows a key that ends the show (not the
// window's closing, a signal or a hang-up, which mean "go away"), and stays until a key
// (not a bare modifier), a mouse button, closing the window, a signal or `seconds`; then
// the program ends with the show's status.
void chooseFarewellScreen(FarewellScreen choice, int seconds);
