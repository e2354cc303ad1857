// terminal_posix.cpp -- the show's terminal line on POSIX: termios, poll and signals.
#include <fcntl.h>
#ifdef __linux__
#include <linux/sockios.h>
#endif
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/term/terminal.h"

namespace {

constexpr int IN = STDIN_FILENO, OUT = STDOUT_FILENO;
constexpr int WRITE_PIECE = 4096;     // so that input is read between pieces on a slow line
constexpr int SOCKET_BACKLOG = 8192;  // bytes queued in a socket beyond which a frame waits

LineKind kind;
int settingsFd = -1;  // the terminal whose settings are changed (none for a socket)
termios saved, raw;
volatile std::sig_atomic_t taken;  // raw and entered; the leave sequence is owed
volatile std::sig_atomic_t endSignal, resizeSignal;
volatile std::sig_atomic_t suspensions;  // how often the show has been suspended and gone on
// The board's socket as it was given: telnet's urgent data is read in line while the show
// runs (else the kernel takes the urgent byte out of the stream and a lone IAC is left),
// and the option goes back as it was with the line.
int oobInlineSaved = -1;  // -1: not changed
// Once the show is ending by its time limit: every write and wait on the line ends by
// then (CLOCK_MONOTONIC, as the signal handlers may read it); 0: no limit.
volatile std::sig_atomic_t limitSet;
timespec limitAt;
constexpr int RAW_STALL_MS = 2000;  // without a limit, how long a socket that takes nothing is waited for

// Copies for the crash handler, which may use only async-signal-safe calls.
char leaveBytes[256];
size_t leaveSize;
char farewellBytes[512];
size_t farewellSize;
char enterBytes[256];
size_t enterSize;
char cutBytes[64];
size_t cutSize;

// Milliseconds left until the line's limit, at most `otherwise` (-1: no bound of its own).
int msLeft(int otherwise) {
    if (!limitSet) return otherwise;
    std::atomic_signal_fence(std::memory_order_acquire);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ms = (limitAt.tv_sec - now.tv_sec) * 1000LL + (limitAt.tv_nsec - now.tv_nsec) / 1000000;
    if (ms <= 0) return 0;
    return static_cast<int>(otherwise < 0 ? std::min(ms, 1LL << 30) : std::min(ms, static_cast<long long>(otherwise)));
}

// A socket is written without blocking and waited for only so long: a caller who stopped
// reading must not hold the end (async-signal-safe: poll, send, write only).
void writeAllRaw(const char* data, size_t size) {
    int stalled = 0;  // ms waited for room
    while (size > 0) {
        const ssize_t n =
            kind == LineKind::SOCKET ? send(OUT, data, size, MSG_NOSIGNAL | MSG_DONTWAIT) : write(OUT, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int wait = std::min(50, limitSet ? msLeft(-1) : RAW_STALL_MS - stalled);
            if (wait <= 0) return;
            pollfd out = {OUT, POLLOUT, 0};
            poll(&out, 1, wait);
            stalled += wait;
            continue;
        }
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// The show's own socket option, while it has the socket (async-signal-safe: the resume
// after a suspension takes it again).
void takeSocket() {
    int oobInline = 0;
    socklen_t length = sizeof oobInline;
    if (kind == LineKind::SOCKET && getsockopt(OUT, SOL_SOCKET, SO_OOBINLINE, &oobInline, &length) == 0 && !oobInline) {
        const int on = 1;
        if (setsockopt(OUT, SOL_SOCKET, SO_OOBINLINE, &on, sizeof on) == 0) oobInlineSaved = oobInline;
    }
}

void putSocketBack() {
    if (oobInlineSaved < 0) return;
    setsockopt(OUT, SOL_SOCKET, SO_OOBINLINE, &oobInlineSaved, sizeof oobInlineSaved);
    oobInlineSaved = -1;
}

// `closing` ends a frame cut short (the signal handlers write what ends any).
void restoreRaw(std::string_view closing) {
    if (!taken) return;
    taken = 0;
    writeAllRaw(closing.data(), closing.size());
    writeAllRaw(leaveBytes, leaveSize);
    if (settingsFd >= 0) tcsetattr(settingsFd, TCSADRAIN, &saved);
    putSocketBack();
}

// Answers to questions already asked may still be on their way; once the terminal is
// cooked again they would be echoed onto the shell's line. Reads and drops what comes
// until the line has been quiet a moment (async-signal-safe: poll and read only).
void dropAnswersOnTheWay() {
    constexpr int QUIET_MS = 60, AT_MOST = 8;  // a moment of quiet, and at most 8 reads
    char sink[512];
    for (int round = 0; round < AT_MOST; ++round) {
        pollfd in = {IN, POLLIN, 0};
        if (poll(&in, 1, QUIET_MS) <= 0 || !(in.revents & POLLIN)) return;
        if (read(IN, sink, sizeof sink) <= 0) return;
    }
}

extern "C" void onEnd(int) { endSignal = 1; }
extern "C" void onResize(int) { resizeSignal = 1; }

void catchSignal(int sig, void (*handler)(int), int flags);

// Ctrl+Z from the shell's side (kill -TSTP): the terminal as it was while the show is
// stopped; raw again, and the whole picture redrawn, when it goes on.
extern "C" void onSuspend(int) {
    const int saveErrno = errno;
    const bool wasTaken = taken != 0;
    if (wasTaken) dropAnswersOnTheWay();
    restoreRaw(std::string_view(cutBytes, cutSize));
    catchSignal(SIGTSTP, SIG_DFL, 0);
    raise(SIGTSTP);  // stops here until SIGCONT
    catchSignal(SIGTSTP, onSuspend, SA_NODEFER);
    if (wasTaken) {
        if (settingsFd >= 0) tcsetattr(settingsFd, TCSANOW, &raw);
        takeSocket();
        writeAllRaw(enterBytes, enterSize);
        taken = 1;
        resizeSignal = 1;  // a new layout draws every cell again
        suspensions = suspensions + 1;
    }
    errno = saveErrno;
}

extern "C" void onCrash(int sig) {
    if (taken) dropAnswersOnTheWay();
    restoreRaw(std::string_view(cutBytes, cutSize));
    writeAllRaw(farewellBytes, farewellSize);
    // The show still ends with its status; stderr says why it ended early.
    static constexpr char WHY[] = "bbstro-term: stopped by a fault (signal ";
    char number[4] = {static_cast<char>('0' + sig / 10 % 10), static_cast<char>('0' + sig % 10), ')', '\n'};
    [[maybe_unused]] const bool told =
        write(STDERR_FILENO, WHY, sizeof WHY - 1) > 0 && write(STDERR_FILENO, number, sizeof number) > 0;
    _exit(1);
}

void catchSignal(int sig, void (*handler)(int), int flags) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;  // no SA_RESTART: a blocked poll or write returns and looks
    sigaction(sig, &action, nullptr);
}

const char* describe(int fd) {
    struct stat st = {};
    if (fstat(fd, &st) != 0) return "closed";
    if (S_ISFIFO(st.st_mode)) return "a pipe";
    if (S_ISREG(st.st_mode)) return "a file";
    if (S_ISCHR(st.st_mode)) return "a device that is not a terminal";
    if (S_ISDIR(st.st_mode)) return "a directory";
    return "not a terminal";
}

bool isSocket(int fd) {
    struct stat st = {};
    return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

bool checkLine(int handle, LineKind& lineKind, std::string& error) {
    if (handle >= 0) {
        if (!isatty(handle) && !isSocket(handle)) {
            error = "the line's handle " + std::to_string(handle) + " is " + describe(handle) +
                    "; a door's line must be a socket or a terminal the board's software left open";
            return false;
        }
        if (handle != IN && dup2(handle, IN) < 0) {
            error = "the line's handle " + std::to_string(handle) + " could not be used: " + std::strerror(errno);
            return false;
        }
        if (handle != OUT && dup2(handle, OUT) < 0) {
            error = "the line's handle " + std::to_string(handle) + " could not be used: " + std::strerror(errno);
            return false;
        }
        if (handle != IN && handle != OUT && handle != STDERR_FILENO) close(handle);
    }
    for (int fd : {IN, OUT}) {
        if (isatty(fd) || isSocket(fd)) continue;
        error = std::string(fd == IN ? "standard input" : "standard output") + " is " + describe(fd) +
                "; the show needs a terminal (or a socket from a board's software) on both";
        return false;
    }
    kind = lineKind = isatty(OUT) || isatty(IN) ? LineKind::TERMINAL : LineKind::SOCKET;
    // Started in the background (under `timeout` without --foreground, or with &): its
    // controlling terminal's settings cannot be changed without SIGTTOU stopping it.
    for (int fd : {IN, OUT}) {
        const pid_t foreground = isatty(fd) ? tcgetpgrp(fd) : -1;
        if (foreground >= 0 && foreground != getpgrp()) {
            error = "runs in the background (process group " + std::to_string(getpgrp()) +
                    ", the terminal's foreground is " + std::to_string(foreground) +
                    ") and would stop at its first change of the terminal; run it in the foreground "
                    "(timeout --foreground), or let --seconds end it";
            return false;
        }
    }
    return true;
}

void takeLine(std::string_view enter, std::string_view leave, std::string_view farewell, std::string_view cut) {
    cutSize = std::min(cut.size(), sizeof cutBytes);
    std::memcpy(cutBytes, cut.data(), cutSize);
    leaveSize = std::min(leave.size(), sizeof leaveBytes);
    std::memcpy(leaveBytes, leave.data(), leaveSize);
    farewellSize = std::min(farewell.size(), sizeof farewellBytes);
    std::memcpy(farewellBytes, farewell.data(), farewellSize);
    enterSize = std::min(enter.size(), sizeof enterBytes);
    std::memcpy(enterBytes, enter.data(), enterSize);

    settingsFd = isatty(IN) ? IN : isatty(OUT) ? OUT : -1;
    if (settingsFd >= 0 && tcgetattr(settingsFd, &saved) == 0) {
        raw = saved;
        // Every key a byte, at once, unechoed; Ctrl+C, Ctrl+Z, Ctrl+S are keys too. The
        // output side is left alone: the show positions the cursor itself.
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
        raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(settingsFd, TCSANOW, &raw);
    } else {
        settingsFd = -1;
    }
    takeSocket();
    catchSignal(SIGINT, onEnd, 0);
    catchSignal(SIGTERM, onEnd, 0);
    catchSignal(SIGHUP, onEnd, 0);
    catchSignal(SIGWINCH, onResize, 0);
    catchSignal(SIGTSTP, onSuspend, SA_NODEFER);
    catchSignal(SIGPIPE, SIG_IGN, 0);  // a closed socket is an error from write, not a death
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) catchSignal(sig, onCrash, SA_RESETHAND | SA_NODEFER);
    taken = 1;
    writeAllRaw(enter.data(), enter.size());
}

void releaseLine(std::string_view closing) { restoreRaw(closing); }

void limitLine(std::chrono::steady_clock::duration within) {
    if (limitSet) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ns = now.tv_nsec + std::chrono::duration_cast<std::chrono::nanoseconds>(within).count();
    limitAt.tv_sec = now.tv_sec + static_cast<time_t>(ns / 1000000000);
    limitAt.tv_nsec = static_cast<long>(ns % 1000000000);
    std::atomic_signal_fence(std::memory_order_release);  // a handler that sees limitSet sees limitAt
    limitSet = 1;
}

void finishLine(int ms) {
    if (kind != LineKind::SOCKET) return;
    constexpr int QUIET_MS = 250;  // once everything sent has been read
    // No shutdown(): it would end the socket itself, the board's copy too, and a board goes
    // on with its caller after a door. The caller sees the end when the last copy closes.
    char sink[4096];
    int quiet = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(msLeft(ms));
    while (std::chrono::steady_clock::now() < until) {
        pollfd in = {IN, POLLIN, 0};
        const int ready = poll(&in, 1, 50);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) {
            const ssize_t n = read(IN, sink, sizeof sink);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;  // the caller closed
            quiet = 0;
            continue;
        }
        int unread = 0;  // what the caller has not read yet of what was sent
        if (ioctl(OUT, TIOCOUTQ, &unread) != 0 || unread != 0) continue;
        quiet += 50;
        if (quiet >= QUIET_MS) break;
    }
    close(IN);
    close(OUT);
}

// What a socket holds that it has not sent on yet: for TCP the bytes not yet
// transmitted (those on their way are the network's), for a local socket the bytes not
// yet read.
int unsentOnSocket() {
    int queued = 0;
#ifdef SIOCOUTQNSD
    if (ioctl(OUT, SIOCOUTQNSD, &queued) == 0) return queued;
#endif
    return ioctl(OUT, TIOCOUTQ, &queued) == 0 ? queued : 0;
}

WriteResult writeLine(std::string_view bytes, std::string* input, bool (*stop)(), size_t* written) {
    constexpr int HELD_AT_MOST = 8192;  // a socket's unsent bytes before more are given it
    constexpr int HELD_WAIT_MS = 10;    // how often a full socket is looked at again
    constexpr int STOP_LOOK_MS = 100;   // how often `stop` is asked while the line takes nothing
    const size_t all = bytes.size();
    const auto result = [&](WriteResult r) {
        if (written) *written = all - bytes.size();
        return r;
    };
    // While the show runs (input read), an end signal that comes during the call cuts
    // it: one that came in a write (which then returns early) as well as one in poll, or
    // a line that takes nothing more would hold it. The farewell is written in full.
    const bool signalled = endSignal != 0;
    const std::sig_atomic_t suspended = suspensions;
    while (!bytes.empty()) {
        if (input && endSignal && !signalled) return result(WriteResult::CUT);
        const bool held = kind == LineKind::SOCKET && unsentOnSocket() > HELD_AT_MOST;
        pollfd fds[2] = {{OUT, static_cast<short>(held ? 0 : POLLOUT), 0}, {IN, POLLIN, 0}};
        // A line that takes nothing must not hold the show past its end: `stop` is asked
        // at least this often, and the line's limit ends the wait.
        const int wait = msLeft(held ? HELD_WAIT_MS : stop ? STOP_LOOK_MS : -1);
        const int ready = poll(fds, input ? 2 : 1, wait < 0 ? -1 : wait);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return result(WriteResult::GONE);
        }
        if (input && (fds[1].revents & POLLIN)) readLine(0, *input);
        if (stop && stop()) return result(WriteResult::STOPPED);
        // Past the limit with no room, whatever came in meanwhile: a caller who types but
        // does not read must not hold the line either.
        if (limitSet && msLeft(1) == 0 && !(fds[0].revents & POLLOUT)) return result(WriteResult::LATE);
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return result(WriteResult::GONE);
        if (held || !(fds[0].revents & POLLOUT)) continue;
        // Looked at last before a piece goes: a suspension that came in the poll or the
        // write before has already ended what was open.
        if (input && suspensions != suspended) return result(WriteResult::SUSPENDED);
        const size_t piece = std::min(bytes.size(), static_cast<size_t>(WRITE_PIECE));
        const ssize_t n = kind == LineKind::SOCKET ? send(OUT, bytes.data(), piece, MSG_NOSIGNAL | MSG_DONTWAIT)
                                                   : write(OUT, bytes.data(), piece);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return result(WriteResult::GONE);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return result(WriteResult::DONE);
}

bool lineReady() {
    pollfd out = {OUT, POLLOUT, 0};
    if (poll(&out, 1, 0) != 1 || !(out.revents & POLLOUT)) return false;
    int queued = 0;  // a pty always says 0 here; a socket says what it holds
    if (kind == LineKind::SOCKET && ioctl(OUT, TIOCOUTQ, &queued) == 0 && queued > SOCKET_BACKLOG) return false;
    return true;
}

bool lineHolds() {
    int queued = 0;
    return kind == LineKind::SOCKET && ioctl(OUT, TIOCOUTQ, &queued) == 0 && queued > 0;
}

bool readLine(int ms, std::string& input) {
    pollfd in = {IN, POLLIN, 0};
    const int ready = poll(&in, 1, ms);
    if (ready <= 0) return true;
    if (in.revents & POLLIN) {
        // A suspension reads and drops what is waiting: one that came between the poll
        // and the read would leave the read blocked until the next key. So the read is
        // made with the suspension held off, after a look that nothing took the input.
        sigset_t suspend, before;
        sigemptyset(&suspend);
        sigaddset(&suspend, SIGTSTP);
        sigprocmask(SIG_BLOCK, &suspend, &before);
        pollfd still = {IN, POLLIN, 0};
        const bool waiting = poll(&still, 1, 0) > 0 && (still.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL));
        char buffer[1024];
        const ssize_t n = waiting ? read(IN, buffer, sizeof buffer) : -1;
        const int readErrno = waiting ? errno : EAGAIN;
        sigprocmask(SIG_SETMASK, &before, nullptr);
        errno = readErrno;
        if (n > 0) {
            input.append(buffer, static_cast<size_t>(n));
            return true;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
        return false;  // end of input: the caller hung up
    }
    return !(in.revents & (POLLHUP | POLLERR | POLLNVAL));
}

TerminalSize lineSize() {
    TerminalSize size{0, 0, 0, 0};
    winsize ws{};
    if (ioctl(OUT, TIOCGWINSZ, &ws) == 0 || ioctl(IN, TIOCGWINSZ, &ws) == 0) {
        size.columns = ws.ws_col;
        size.rows = ws.ws_row;
        size.pixelWidth = ws.ws_xpixel;
        size.pixelHeight = ws.ws_ypixel;
    }
    return size;
}

bool endSignalled() { return endSignal != 0; }

bool takeResize() {
    const bool r = resizeSignal != 0;
    resizeSignal = 0;
    return r;
}
