// main.cpp -- bbstro-saver: the show as an XScreenSaver hack. `--root` draws into the
// window XScreenSaver names in XSCREENSAVER_WINDOW, `--window-id ID` into the window ID,
// neither into a window of its own. No key ends it; SIGTERM does, quietly.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "driver/driver.h"
#include "platform/saver/saver.h"
#include "platform/start/board_start.h"
#include "platform/start/faults_screen.h"

namespace {

constexpr const char* USAGE = "usage: bbstro-saver [--root | --window-id ID] [--board FILE]";

[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "bbstro-saver: %s\n%s\n", message.c_str(), USAGE);
    std::exit(2);
}

// An X window id as XScreenSaver writes it: hexadecimal with 0x, or decimal. 0 is no
// window.
bool parseWindowId(const std::string& text, uint64_t& id) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || value == 0 || value > UINT32_MAX) return false;
    id = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"The bbstro show as a screensaver: an XScreenSaver hack.", "bbstro-saver"};
    bool root = false;
    std::string windowId;
    app.add_flag("--root", root, "Draw into the window named by XSCREENSAVER_WINDOW (XScreenSaver sets it)");
    const CLI::Option* windowIdOption =
        app.add_option("--window-id", windowId, "Draw into the X window ID (hexadecimal with 0x, or decimal)");
    std::string board;
    app.add_option("--board", board, "The board file to show (default: as bbstro looks for one)")->type_name("FILE");
    app.footer("With neither, the show runs in a window of its own. No key ends it; SIGTERM does.");
    app.set_version_flag("--version", "bbstro-saver " BBSTRO_VERSION);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::CallForVersion&) {
        return std::fputs("bbstro-saver " BBSTRO_VERSION "\n", stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const CLI::ParseError& e) {
        usageError(e.what());
    }
    // Given at all, even empty: an empty id names no window, it does not ask for one of its own.
    const bool windowIdGiven = windowIdOption->count() > 0;
    if (root && windowIdGiven) usageError("--root and --window-id both name a window: give one");

    uint64_t id = 0;
    if (root) {
        const char* named = std::getenv("XSCREENSAVER_WINDOW");
        if (!named || !*named)
            usageError("--root: XSCREENSAVER_WINDOW is not set (XScreenSaver sets it for its hacks)");
        if (!parseWindowId(named, id))
            usageError(std::string("--root: XSCREENSAVER_WINDOW=") + named + " is not an X window id");
    } else if (windowIdGiven && !parseWindowId(windowId, id)) {
        usageError("--window-id " + (windowId.empty() ? std::string("''") : windowId) +
                   " is not an X window id (hexadecimal with 0x, or decimal, not 0)");
    }
    drawIntoWindow(id);
    const BoardOfRun run = readBoardOfRun(board);
    if (!run.faults.empty()) {
        printBoardFaults(run.faults);
        // XScreenSaver's window has nobody to read stderr. There the daemon ends the hack at
        // a key or a click; in a window of its own nothing does.
        showFaultsInstead(faultsScreenText(run.faults, id ? KEY_CLOSES_FAULTS_SCREEN : ""));
    }
    runShow();
}
