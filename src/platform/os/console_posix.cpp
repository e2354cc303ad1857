// console_posix.cpp -- standard output on POSIX: unbuffered write(2) to descriptor 1,
// SIGPIPE ignored, SIGHUP noted.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/os/console.h"

namespace {

bool stdoutClosed;
// The handler stores to this, so it has the type that a signal handler may portably write.
volatile std::sig_atomic_t hungUp;

void onHangUp(int /*signal*/) { hungUp = 1; }

}  // namespace

void prepareConsole() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);

    struct sigaction note = {};
    note.sa_handler = onHangUp;
    sigemptyset(&note.sa_mask);
    // Without SA_RESTART, a hang-up could make a blocked read or write elsewhere fail with EINTR.
    note.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &note, nullptr);

    if (fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF) {
        stdoutClosed = true;
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        // open takes the lowest free descriptor: 1 itself when 0 is in use, and then it must stay
        // open; 0 when that is closed too, and then it is copied to 1 and released.
        if (null >= 0 && null != STDOUT_FILENO) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
}

bool writeConsole(const char* bytes, std::size_t count, std::string& reason) {
    // Tested first, because a write to the /dev/null now behind descriptor 1 would succeed and the
    // text would be lost unreported.
    if (stdoutClosed) {
        reason = "standard output is closed";
        return false;
    }
    // write may take only part: after 10 of 25 bytes, the next round offers the remaining 15.
    while (count > 0) {
        const ssize_t n = write(STDOUT_FILENO, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            reason = n < 0 ? std::strerror(errno) : "nothing could be written";
            return false;
        }
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool consoleHungUp() { return hungUp != 0; }

bool consoleIsOwnAlone() { return false; }

std::vector<std::string> programArguments(int argc, char** argv) { return {argv, argv + argc}; }

void showUtf8OnConsole() {}

void restoreConsole() {}

bool writeText(std::FILE* stream, std::string_view utf8) {
    // The flush brings out errors that fwrite, which may only fill the buffer, cannot see.
    return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size() && std::fflush(stream) == 0;
}
