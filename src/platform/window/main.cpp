// main.cpp -- bbstro, the show in a window: the entry point. The show reads nothing; the
// command line only says how the window ends.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "driver/driver.h"
#include "platform/window/window_options.h"

namespace {

// Parses the command line; a bad one is said on stderr with the usage, status 2.
void readCommandLine(int argc, char** argv) {
    CLI::App app{"The board's advertisement, full-screen. Any key ends it; the farewell is printed.", "bbstro"};
    FarewellScreenOptions farewell;
    addFarewellScreenOptions(app, farewell);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        std::exit(0);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr,
                     "bbstro: %s\nusage: bbstro [--farewell-screen | --no-farewell-screen] [--farewell-seconds "
                     "SECONDS]\n",
                     e.what());
        std::exit(2);
    }
    applyFarewellScreenOptions(farewell);
}

}  // namespace

int main(int argc, char** argv) {
    readCommandLine(argc, argv);
    runShow();
}
