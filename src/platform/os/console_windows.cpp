// console_windows.cpp -- standard output on Windows: binary mode (the C runtime's text
// mode would turn every LF into CR LF), written through the C runtime and checked; the
// command line in UTF-8; the console's code page for the run; messages as UTF-16 on a
// console.
#include <windows.h>
// After windows.h, which it needs.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/console.h"
#include "platform/os/wide_windows.h"

namespace {

bool stdoutClosed;
UINT formerCodePage;  // the console's output code page before showUtf8OnConsole; 0: unchanged

bool isConsole(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

void prepareConsole() {
    // A program started without a console or with its output closed has no descriptor.
    const int fd = _fileno(stdout);
    if (fd < 0) {
        stdoutClosed = true;
        return;
    }
    _setmode(fd, _O_BINARY);
}

bool writeConsole(const char* bytes, std::size_t count, std::string& reason) {
    if (stdoutClosed) {
        reason = "standard output is closed";
        return false;
    }
    errno = 0;
    const std::size_t written = std::fwrite(bytes, 1, count, stdout);
    if (std::fflush(stdout) != 0 || written != count) {
        reason = errno != 0 ? std::strerror(errno) : "the write failed";
        return false;
    }
    return true;
}

// Closing the console ends a Windows program without a signal the show could answer.
bool consoleHungUp() { return false; }

bool consoleIsOwnAlone() {
    DWORD processes[2];
    DWORD mode = 0;
    return GetConsoleProcessList(processes, 2) == 1 && GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode);
}

std::vector<std::string> programArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return {argv, argv + argc};
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(os::narrow(wide[i]));
    LocalFree(wide);
    return arguments;
}

void showUtf8OnConsole() {
    if (formerCodePage || !(isConsole(STD_OUTPUT_HANDLE) || isConsole(STD_ERROR_HANDLE))) return;
    const UINT now = GetConsoleOutputCP();
    if (now == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) return;
    formerCodePage = now;
    std::atexit(restoreConsole);
}

void restoreConsole() {
    if (formerCodePage) SetConsoleOutputCP(formerCodePage);
    formerCodePage = 0;
}

bool writeText(std::FILE* stream, std::string_view utf8) {
    if (std::fflush(stream) != 0) return false;  // what went before, first
    const int fd = _fileno(stream);
    const auto handle = fd < 0 ? INVALID_HANDLE_VALUE
                               : reinterpret_cast<HANDLE>(_get_osfhandle(fd));  // NOLINT(performance-no-int-to-ptr)
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size() && std::fflush(stream) == 0;
    const std::wstring text = os::wide(utf8);
    for (std::size_t at = 0; at < text.size();) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - at, 8192));
        if (!WriteConsoleW(handle, text.data() + at, chunk, &written, nullptr) || written == 0) return false;
        at += written;
    }
    return true;
}
