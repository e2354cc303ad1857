// window_options.h -- the window's command-line options that the platform acts on, added
// to the program's command line and applied once it is parsed.
#pragma once

#include <CLI/CLI.hpp>

#include "platform/window/farewell_screen.h"

// Adds the farewell screen's options to a command line and, after parsing, turns them into one
// chooseFarewellScreen call. The parser writes into the FarewellScreenOptions by reference, so
// that object must outlive the parse and holds the user's choice only afterwards. Options left out
// keep the defaults set here.
struct FarewellScreenOptions {
    bool shown = false, notShown = false;
    int seconds = FAREWELL_SECONDS;
};

inline void addFarewellScreenOptions(CLI::App& app, FarewellScreenOptions& options) {
    CLI::Option* shown =
        app.add_flag("--farewell-screen", options.shown,
                     "After the key, show the farewell on an 80x25 text screen in the window until a key, a click or "
                     "closing it (for a start without a terminal, as from the desktop menu); it is printed as well");
    CLI::Option* notShown = app.add_flag("--no-farewell-screen", options.notShown,
                                         "Never show the text screen (on Windows it is shown by itself when "
                                         "the program's console is its own, as when started from Explorer)");
    // Both flags together are a parse error, so at most one is true when the options are applied.
    shown->excludes(notShown);
    app.add_option("--farewell-seconds", options.seconds,
                   "How long the text screen stays at most (default " + std::to_string(FAREWELL_SECONDS) + ")")
        ->type_name("SECONDS")
        ->check(CLI::Range(1, FAREWELL_SECONDS_MAX));
}

inline void applyFarewellScreenOptions(const FarewellScreenOptions& options) {
    // With neither flag the choice is AUTOMATIC, which the platform settles when the show leaves
    // graphics mode.
    chooseFarewellScreen(options.shown      ? FarewellScreen::SHOWN
                         : options.notShown ? FarewellScreen::NOT_SHOWN
                                            : FarewellScreen::AUTOMATIC,
                         options.seconds);
}
