// main.cpp -- bbstro.scr: the show as a Windows screensaver, started by Windows with the
// arguments it gives every screensaver: /s (run), /p HWND (the settings dialog's preview),
// /c or nothing (configure). They come as /s, -s, /S, /p 1234, /p:1234, /c:1234.
#include <windows.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/os/console.h"
#include "platform/scr/scr.h"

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
    // UTF-8: an argument quoted in it may be anything a user typed.
    const int n = MultiByteToWideChar(CP_UTF8, 0, message.c_str(), -1, nullptr, 0);
    std::wstring text(n > 0 ? static_cast<std::size_t>(n) : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, message.c_str(), -1, text.data(), n);
    MessageBoxW(nullptr, text.c_str(), TITLE, MB_OK | MB_ICONERROR);
    std::exit(2);
}

void configure(uintptr_t parent) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): Windows gives the dialog's handle as a number
    const HWND owner = parent && IsWindow(reinterpret_cast<HWND>(parent)) ? reinterpret_cast<HWND>(parent) : nullptr;
    MessageBoxW(owner,
                L"bbstro has nothing to set: the board's texts are built into it.\n\n"
                L"To show your own board, build bbstro again with your board's data (README.txt says how).",
                TITLE, MB_OK | MB_ICONINFORMATION);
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
    if (mode == "s") {
        if (!value.empty()) refuse("bbstro.scr: /s takes no window");
        runFullScreen();
    } else if (mode == "p" || mode == "l") {
        if (!parseHandle(value, handle))
            refuse("bbstro.scr: /p needs the preview window's handle, a decimal number (/p 1234 or /p:1234)");
        runInPreview(handle);
    } else if (mode == "c") {
        if (!value.empty() && !parseHandle(value, handle))
            refuse("bbstro.scr: /c takes the settings dialog's handle, a decimal number, or nothing");
        configure(handle);
        return 0;
    } else if (mode == "a") {
        return 0;  // a password of its own: Windows 95's, not asked for any more
    } else {
        refuse("bbstro.scr: /" + mode + " is not an argument Windows gives a screensaver (/s, /p HWND, /c)");
    }
    runShow();
}
