// main.cpp -- bbstro.scr: the show as a Windows screensaver, started by Windows with the
// arguments it gives every screensaver: /s (run), /p HWND (the settings dialog's preview),
// /c or nothing (configure). They come as /s, -s, /S, /p 1234, /p:1234, /c:1234. The board
// is read as the other programs read it; a bad one's faults are drawn instead of the show.
#include <windows.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/os/board_places.h"
#include "platform/os/console.h"
#include "platform/os/wide_windows.h"
#include "platform/scr/scr.h"
#include "platform/start/board_start.h"
#include "platform/start/faults_screen.h"

namespace {

constexpr const wchar_t* TITLE = L"bbstro";

// A window handle as Windows writes it on the command line: a decimal number, not 0.
bool parseHandle(const std::string& text, uintptr_t& handle) {
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value == 0) return false;
    handle = static_cast<uintptr_t>(value);
    return true;
}

// A screensaver has no console: what it has to say goes into a message box.
[[noreturn]] void refuse(const std::string& message) {
    MessageBoxW(nullptr, os::wide(message).c_str(), TITLE, MB_OK | MB_ICONERROR);
    std::exit(2);
}

// The settings dialog's button: which board file the screensaver shows, or that it shows
// the built-in board, and where it looks; a bad file's faults.
void configure(uintptr_t parent, const BoardOfRun& board) {
    std::string text;
    if (board.file.empty()) {
        text = "bbstro shows the built-in board: there is no board file.\n\nIt reads the first of these that exists:";
        for (const std::string& place : os::boardPlaces()) text += "\n    " + place;
        text += "\n\nREADME.txt and board-keys.txt say what goes in it.";
    } else if (board.faults.empty()) {
        text = "bbstro shows the board of\n    " + board.file + "\n\nEdit that file to change it.";
    } else {
        text =
            "The board file\n    " + board.file + "\nhas faults, so the screensaver shows them instead of the show:\n";
        for (std::size_t i = 0; i < board.faults.size() && i < 12; ++i) text += "\n" + board.faults[i];
        if (board.faults.size() > 12) text += "\n... and " + std::to_string(board.faults.size() - 12) + " more";
    }
    // NOLINTNEXTLINE(performance-no-int-to-ptr): Windows gives the dialog's handle as a number
    const HWND owner = parent && IsWindow(reinterpret_cast<HWND>(parent)) ? reinterpret_cast<HWND>(parent) : nullptr;
    MessageBoxW(owner, os::wide(text).c_str(), TITLE,
                MB_OK | (board.faults.empty() ? MB_ICONINFORMATION : MB_ICONWARNING));
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = programArguments(argc, argv);
    const std::size_t count = arguments.size();
    std::string mode = "c", value;
    if (count > 1) {
        const std::string& first = arguments[1];
        if (first.size() < 2 || (first[0] != '/' && first[0] != '-'))
            refuse("bbstro.scr: " + first + " is not an argument Windows gives a screensaver (/s, /p HWND, /c)");
        mode = static_cast<char>(std::tolower(static_cast<unsigned char>(first[1])));
        if (first.size() > 2) {
            if (first[2] != ':') refuse("bbstro.scr: " + first + " is not an argument (/s, /p HWND, /c)");
            value = first.substr(3);
        } else if (count > 2) {
            value = arguments[2];
        }
        if (count > (first.size() > 2 ? 2U : 3U)) refuse("bbstro.scr: too many arguments; it takes /s, /p HWND or /c");
    }
    uintptr_t handle = 0;
    // Beside the .scr (where Windows runs it from, or System32 where it was copied), then
    // %APPDATA%\bbstro\board.toml.
    const BoardOfRun board = mode == "a" ? BoardOfRun{} : readBoardOfRun("");
    if (mode == "s") {
        if (!value.empty()) refuse("bbstro.scr: /s takes no window");
        runFullScreen();
        if (!board.faults.empty()) showFaultsInstead(faultsScreenText(board.faults, KEY_CLOSES_FAULTS_SCREEN));
    } else if (mode == "p" || mode == "l") {
        if (!parseHandle(value, handle))
            refuse("bbstro.scr: /p needs the preview window's handle, a decimal number (/p 1234 or /p:1234)");
        runInPreview(handle);
        if (!board.faults.empty()) showFaultsInstead(faultsScreenText(board.faults, ""));  // nothing closes a preview
    } else if (mode == "c") {
        if (!value.empty() && !parseHandle(value, handle))
            refuse("bbstro.scr: /c takes the settings dialog's handle, a decimal number, or nothing");
        configure(handle, board);
        return 0;
    } else if (mode == "a") {
        return 0;  // a password of its own: Windows 95's, not asked for any more
    } else {
        refuse("bbstro.scr: /" + mode + " is not an argument Windows gives a screensaver (/s, /p HWND, /c)");
    }
    runShow();
}
