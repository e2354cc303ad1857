// main.cpp -- bbstro, the show in a window: the entry point, its command line (the board
// file to show, a time limit), then the show.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "driver/driver.h"
#include "platform/common/utf8_command_line.h"
#include "platform/os/console.h"
#include "platform/start/board_start.h"
#include "platform/start/faults_screen.h"
#include "platform/window/window.h"
#include "platform/window/window_options.h"

namespace {

// Tests the last five bytes without regard to ASCII case: "Board.TOML" yields ".TOML", lowered to
// ".toml", and passes, as does a name that is only ".toml".
bool endsInToml(const std::string& name) {
    // size() is unsigned, so for a shorter name the subtraction below would wrap round to a huge
    // position and substr would throw.
    if (name.size() < 5) return false;
    std::string end = name.substr(name.size() - 5);
    // Only A to Z move, by 32 ('T' 84 becomes 't' 116); bytes of UTF-8 characters stay as they
    // are.
    for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return end == ".toml";
}

// The help or the version on standard output: 0, or 1 when it cannot be written.
int said(const std::string& text) {
    // Output is buffered, so a full disk or closed pipe may show only at the flush; both results
    // decide the status.
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        (void)std::fprintf(stderr, "bbstro: cannot write to standard output\n");
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Shows the board's advertisement full screen (in a window where the build says so). Any key ends it.",
                 "bbstro"};
    // The parser fills these by reference; one left empty means it was not given, which the checks
    // after the parse rely on.
    std::string board, dropped;
    app.add_option("--board", board, "The board file to show (default: the first of the places below that exists)")
        ->type_name("FILE");
    app.add_option("file", dropped, "A board file ending in .toml, as a file dropped on the program")
        ->type_name("BOARD.toml");
    // Stays 0 when the option is absent; the range check refuses a typed 0, so the two cannot be
    // confused.
    int seconds = 0;
    app.add_option("--seconds", seconds,
                   "End the show after this many seconds, as a key would (a kiosk, a login screen)")
        ->type_name("N")
        ->check(CLI::Range(1, 1000000));
    app.set_version_flag("--version", "bbstro " BBSTRO_VERSION);
    FarewellScreenOptions farewell;
    addFarewellScreenOptions(app, farewell);
    app.footer(
        "Without --board the board is read from $XDG_CONFIG_HOME/bbstro/board.toml (else ~/.config/bbstro/\n"
        "board.toml), then /etc/bbstro/board.toml; on Windows board.toml beside bbstro.exe, then\n"
        "%APPDATA%\\bbstro\\board.toml; with none, the board built in. bbstro-record writes one to start\n"
        "from. Exit status 1 after the farewell (as the show always ends); 2 for bad options or a\n"
        "bad board file.");
    // CLI11 reports help and version by throwing types derived from ParseError, so their handlers
    // must come before the general one, or asking for help would end with status 2.
    try {
        parseUtf8CommandLine(app, argc, argv);
    } catch (const CLI::CallForHelp&) {
        return said(app.help());
    } catch (const CLI::CallForAllHelp&) {
        return said(app.help());
    } catch (const CLI::CallForVersion&) {
        return said("bbstro " BBSTRO_VERSION "\n");
    } catch (const CLI::ParseError& e) {
        (void)writeText(stderr, std::string("bbstro: ") + e.what() + " (see bbstro --help)\n");
        return 2;
    }
    if (!dropped.empty() && !board.empty()) {
        (void)writeText(stderr, "bbstro: " + dropped + " and --board " + board + " both name a board file: give one\n");
        return 2;
    }
    // Only the bare argument must end in .toml; a file named with --board may have any name.
    if (!dropped.empty() && !endsInToml(dropped)) {
        (void)writeText(stderr, "bbstro: " + dropped +
                                    ": not a board file (a board file's name ends in .toml; see bbstro --help)\n");
        return 2;
    }
    applyFarewellScreenOptions(farewell);
    // At most one of the two names is set by now; with neither, an empty name is passed.
    const BoardOfRun run = readBoardOfRun(board.empty() ? dropped : board);
    if (!run.faults.empty()) {
        printBoardFaults(run.faults);
        // Started from a desktop menu or Explorer, nobody reads standard error: the window
        // says it.
        (void)showFaultsScreen(faultsScreenText(run.faults, KEY_CLOSES_FAULTS_SCREEN));
        // The status is 2 whether or not the window could show the faults.
        return 2;
    }
    // The limit has to be set before runShow, the last call main makes.
    endShowAfter(seconds);
    runShow();
}
