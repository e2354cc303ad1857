// console_windows.cpp -- standard output on Windows: binary mode (the C runtime's text
// mode would turn every LF into CR LF), written through the C runtime and checked.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/os/console.h"

namespace {

bool stdoutClosed;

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
