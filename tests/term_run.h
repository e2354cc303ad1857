// term_run.h -- bbstro-term run as a program for its tests, on a pty or a socket (as a
// door gets it) with the test as its terminal: answering its questions as a terminal
// would (at once, or late as over a slow link), reading as fast or as slowly as a line
// goes, keeping the board's copy of a socket or a pty's shell when asked; the recorder's
// frames and the show's colours to compare its pictures with; a replay of the cells as a
// terminal shows them; drop files.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sixel.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <thread>

#include "board_data.h"
#include "driver/farewell.h"
#include "platform/common/colour_registers.h"
#include "platform/common/text_cells.h"
#include "platform/term/pictures.h"
#include "platform/term/terminal_input.h"
#include "show_fixtures.h"
#include "tables/palette.h"

constexpr const char* LEAVE = "\x1b[?1049l";

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

constexpr int RECORDED = 300;  // the first ten seconds of the show

// Frames 1..RECORDED as bbstro-record writes them (raw colour indices).
inline const std::string& recordedFrames() {
    static const std::string frames = [] {
        char dir[] = "/tmp/bbstro-term-test-XXXXXX";
        const std::string path = std::string(mkdtemp(dir)) + "/frames.raw";
        const std::string command =
            std::string(BBSTRO_RECORD) + " --frames " + std::to_string(RECORDED) + " --format raw -o " + path;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::string bytes = slurp(path);
        unlink(path.c_str());
        rmdir(dir);
        return bytes;
    }();
    return frames;
}

inline const uint8_t* recordedFrame(int n) {
    return reinterpret_cast<const uint8_t*>(recordedFrames().data()) + static_cast<size_t>(n - 1) * SURFACE_SIZE;
}

// The show's colours at 8 bits, through the conversion every backend uses.
inline std::array<uint8_t, 768> showColours() {
    ColourRegisters registers;
    std::memcpy(registers.level.data(), basePalette.data(), 768);
    for (int c = 0; c < 3; ++c) {
        registers.level[3 * SHADOW_COLOUR + c] = SHADOW_LEVELS.red;
        registers.level[3 * TEXT_COLOUR + c] = TEXT_LEVELS.red;
    }
    std::array<uint32_t, 256> lookup;
    buildColourLookup(lookup, PixelOrder::RGBA_BYTES, registers);
    std::array<uint8_t, 768> rgb;
    for (int i = 0; i < 256; ++i) std::memcpy(&rgb[3 * i], &lookup[i], 3);
    return rgb;
}

// The first recorded frame from `from` on whose colours are `rgb` (320x200x3), each channel
// within `tolerance`; 0 when none is.
inline int findFrame(const std::vector<uint8_t>& rgb, int from, int tolerance) {
    static const std::array<uint8_t, 768> colours = showColours();
    for (int n = from; n <= RECORDED; ++n) {
        const uint8_t* f = recordedFrame(n);
        bool same = true;
        for (int p = 0; p < SURFACE_SIZE && same; ++p)
            for (int c = 0; c < 3 && same; ++c) same = std::abs(rgb[3 * p + c] - colours[3 * f[p] + c]) <= tolerance;
        if (same) return n;
    }
    return 0;
}

struct Terminal {
    bool socket = false;           // a door's socket instead of a pty
    bool answers = true;           // answers the device-attributes question
    bool sixel = false;            // ... with attribute 4
    const char* frameMark = "";    // what starts a frame in the output
    int keyAfterFrames = 6;        // the key is pressed once this many frames have come (-1: never)
    std::string key = "q";         // ... these bytes, one write each
    int keyPauseMs = 0;            // between those writes
    std::vector<size_t> keyUnits;  // where the key's telnet commands end: no answer goes inside one
    size_t readPiece = 1 << 20;    // bytes read at a time...
    int pauseMs = 0;               // ...with a pause after each: a slow line
    const char* program = BBSTRO_TERM;
    const char* term = "xterm-256color";
    std::string cellSize = "\x1b[6;16;8t";  // the answer to CSI 16 t ("": none)
    std::string sixelGeometry;              // the answer to CSI ? 2 ; 1 ; 0 S ("": none)
    bool pixels = true;                     // the pty tells its size in pixels too (640x400)
    int handle = -1;                        // the socket given as this descriptor, stdin/stdout /dev/null
    bool background = false;                // started in a process group of its own
    bool tcp = false;                       // the socket a TCP connection over loopback
    int suspendAfterFrames = -1;            // kill -TSTP once this many frames have come (-1: never)
    bool keyUrgent = false;                 // the key sent in one piece as TCP urgent data (telnet's synch)
    int stopReadingAfterFrames = -1;        // the caller reads and answers nothing more from then on (-1: never)
    bool stopReadingAfterKey = false;       // ... or from the key on
    int columns = 80;                       // of the 25 rows of the text area (the pty's, or told by the cursor)
    std::string firstCursor;                // the answer to the first CSI 6 n ("": as to every other)
    bool boardKeeps = false;                // the test keeps the board's copy of the socket and, once the
                                            // program has ended, writes BOARD_MENU on it
    int answerDelayMs = 0;                  // answers sent this long after their question was read (a slow
                                            // link, a modem's delays, a terminal busy drawing)...
    int answerDelayAfterFrames = 0;         // ... once this many frames have come (0: from the start)
    bool shellKeeps = false;                // a pty's shell holds the line after the program: what the
                                            // terminal still sends is read as the shell would (Session::shellRead)
};

constexpr const char* BOARD_MENU = "\r\n[M]essages [F]iles [G]oodbye: ";

struct Session {
    std::string out;
    std::string err;  // the program's stderr
    int status = -1;
    size_t keyAt = std::string::npos;  // how much had come when the key was pressed
    int frames = 0;
    std::string boardRead;              // what the board read on its copy once the program had ended
    bool boardWrote = false;            // the board's menu went on its copy
    size_t menuAt = std::string::npos;  // where the caller read it
    double secondsAfterStop = -1;       // from the caller's last read to the program's end
    double seconds = -1;                // from the program's start to its end
    double keyToFarewell = -1;          // from the key's first byte to the whole farewell read
    bool boardsOptionsKept = false;     // the board's socket has the flags and options it was given
    std::string shellRead;              // what reached the shell once the program had ended
};

inline size_t count(const std::string& s, const std::string& what, size_t from = 0) {
    size_t n = 0;
    for (size_t at = s.find(what, from); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
    return n;
}

std::string farewellAsSent(bool pty);

inline Session runTerm(const std::vector<std::string>& args, const Terminal& t) {
    const std::string farewell = farewellAsSent(!t.socket);
    auto keyPressedAt = std::chrono::steady_clock::now();
    int fd = -1, child = -1, errPipe[2];
    EXPECT_EQ(pipe(errPipe), 0);
    if (t.socket && t.tcp) {
        // As a board's telnet server has it: the caller's side reads slowly with a small
        // receive buffer, so that the door's bytes wait in the network, not in buffers.
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(listener, 1), 0);
        EXPECT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        fd = socket(AF_INET, SOCK_STREAM, 0);
        const int small = 4096;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        child = accept(listener, nullptr, nullptr);
        close(listener);
    } else if (t.socket) {
        int pair[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        fd = pair[0];
        child = pair[1];
    }
    winsize size{25, static_cast<unsigned short>(t.columns), static_cast<unsigned short>(t.pixels ? 640 : 0),
                 static_cast<unsigned short>(t.pixels ? 400 : 0)};
    // What the board relies on: its socket's flags and options as it set them, taken
    // before the program can change them.
    const auto boardsOptions = [&] {
        int oobInline = 0, noDelay = 0;
        socklen_t length = sizeof oobInline;
        getsockopt(child, SOL_SOCKET, SO_OOBINLINE, &oobInline, &length);
        length = sizeof noDelay;
        getsockopt(child, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length);
        return std::array<int, 3>{fcntl(child, F_GETFL), oobInline, noDelay};
    };
    const std::array<int, 3> optionsBefore = t.boardKeeps ? boardsOptions() : std::array<int, 3>{};
    const auto startedAt = std::chrono::steady_clock::now();
    const pid_t pid = t.socket ? fork() : forkpty(&fd, nullptr, nullptr, &size);
    // The shell's own copy of the pty, kept once the program has ended: the pty stays open,
    // and what comes is queued for the shell's next read.
    const int shell = pid > 0 && t.shellKeeps && !t.socket ? open(ptsname(fd), O_RDWR | O_NOCTTY | O_NONBLOCK) : -1;
    if (pid == 0) {
        // Standard error to the pipe and the test's ends closed first: the handle asked
        // for may have any of their numbers.
        dup2(errPipe[1], 2);
        close(errPipe[0]);
        close(errPipe[1]);
        if (t.socket) close(fd);
        if (t.socket && t.handle >= 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(child, t.handle);
        } else if (t.socket) {
            dup2(child, 0);
            dup2(child, 1);
        }
        if (t.socket && child != t.handle) close(child);
        // A session of its own, as the pty's program has: its process group is orphaned,
        // so a suspension's stop is discarded and it goes on at once, as after `fg`.
        if (t.socket && t.suspendAfterFrames >= 0) setsid();
        if (t.background) {
            // The pty's session leader stays in the foreground; the program runs in a
            // process group of its own, as under `timeout` without --foreground.
            const pid_t program = fork();
            if (program > 0) {
                int status = 0;
                waitpid(program, &status, 0);
                _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 97);
            }
            setpgid(0, 0);
        }
        setenv("TERM", t.term, 1);
        unsetenv("COLORTERM");
        std::vector<char*> argv = {const_cast<char*>(t.program)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(t.program, argv.data());
        _exit(98);
    }
    if (t.socket && !t.boardKeeps) close(child);
    close(errPipe[1]);
    Session s;
    int status = 0;
    bool exited = false;
    bool reading = true;  // the caller reads (until stopReadingAfterFrames, then once the program has ended)
    auto stoppedAt = std::chrono::steady_clock::now();
    // The questions answered in the order they came, as a terminal does.
    size_t scanned = 0;
    std::string held;
    std::deque<std::pair<std::chrono::steady_clock::time_point, std::string>> late;  // held for answerDelayMs
    int cursorsAnswered = 0;
    const auto answer = [&] {
        const bool delayed = t.answerDelayMs > 0 && s.frames >= t.answerDelayAfterFrames;
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(t.answerDelayMs);
        const std::string cursor = "\x1b[25;" + std::to_string(t.columns) + "R";
        for (;;) {
            const std::pair<const char*, std::string> questions[] = {
                {"\x1b[c", t.answers ? (t.sixel ? "\x1b[?62;4;22c" : "\x1b[?62;22c") : ""},
                {"\x1b[6n", cursorsAnswered == 0 && !t.firstCursor.empty() ? t.firstCursor : cursor},
                {"\x1b[16t", t.cellSize},
                {"\x1b[?2;1;0S", t.sixelGeometry}};
            size_t first = std::string::npos;
            const std::pair<const char*, std::string>* which = nullptr;
            for (const auto& q : questions) {
                const size_t at = s.out.find(q.first, scanned);
                if (at < first) first = at, which = &q;
            }
            if (!which) return;
            scanned = first + std::strlen(which->first);
            if (delayed)
                late.emplace_back(due, which->second);
            else
                held += which->second;
            if (which == &questions[1]) ++cursorsAnswered;
        }
    };
    // A telnet client sends a command whole (if in pieces): answers wait for its end.
    const auto sendAnswers = [&](size_t keySent) {
        const bool inside = keySent > 0 && keySent < t.key.size() && !t.keyUnits.empty() &&
                            std::find(t.keyUnits.begin(), t.keyUnits.end(), keySent) == t.keyUnits.end();
        if (inside || held.empty()) return;
        if (write(fd, held.data(), held.size()) < 0) ADD_FAILURE() << "the answer did not go";
        held.clear();
    };
    std::vector<char> buffer(t.readPiece);
    bool suspended = false;
    size_t keySent = 0;  // bytes of the key written so far, one a pause, reading meanwhile
    auto nextKeyByte = std::chrono::steady_clock::now();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto shellReads = end;  // once the program has ended and the late answers have had their time
    while (std::chrono::steady_clock::now() < end) {
        for (; !late.empty() && late.front().first <= std::chrono::steady_clock::now(); late.pop_front())
            held += late.front().second;
        if (t.answerDelayMs > 0) sendAnswers(keySent);
        if (shell >= 0 && exited && std::chrono::steady_clock::now() >= shellReads) {
            // As the shell reads its line: byte by byte (not by lines), whatever is queued.
            termios settings{};
            tcgetattr(shell, &settings);
            settings.c_lflag &= ~static_cast<tcflag_t>(ICANON);
            settings.c_cc[VMIN] = 0;
            settings.c_cc[VTIME] = 0;
            tcsetattr(shell, TCSANOW, &settings);
            char queued[4096];
            for (ssize_t n; (n = read(shell, queued, sizeof queued)) > 0;)
                s.shellRead.append(queued, static_cast<size_t>(n));
            break;
        }
        if (!exited && waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            shellReads = std::chrono::steady_clock::now() + std::chrono::milliseconds(t.answerDelayMs + 1000);
            s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count();
            if (!reading) {
                s.secondsAfterStop =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - stoppedAt).count();
                reading = true;
            }
            if (t.boardKeeps) {
                // The board takes its line back: whatever the caller's terminal still sent is
                // the board's to read now, and its menu goes out on the same connection.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                char late[4096];
                for (ssize_t n; (n = recv(child, late, sizeof late, MSG_DONTWAIT)) > 0;)
                    s.boardRead.append(late, static_cast<size_t>(n));
                s.boardsOptionsKept = boardsOptions() == optionsBefore;
                const size_t menu = std::strlen(BOARD_MENU);
                s.boardWrote = send(child, BOARD_MENU, menu, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(menu);
            }
        }
        if (t.boardKeeps && exited && s.out.find(BOARD_MENU) != std::string::npos) {
            s.menuAt = s.out.find(BOARD_MENU);
            break;
        }
        if (t.boardKeeps && exited && !s.boardWrote) break;
        if (!reading) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (t.keyUrgent && s.keyAt != std::string::npos && keySent < t.key.size()) {
            EXPECT_EQ(send(fd, t.key.data(), t.key.size(), MSG_OOB), static_cast<ssize_t>(t.key.size()));
            keySent = t.key.size();
            continue;
        }
        if (s.keyAt != std::string::npos && keySent < t.key.size() && std::chrono::steady_clock::now() >= nextKeyByte) {
            if (keySent == 0) keyPressedAt = std::chrono::steady_clock::now();
            EXPECT_EQ(write(fd, &t.key[keySent++], 1), 1);
            sendAnswers(keySent);
            if (t.stopReadingAfterKey && keySent == t.key.size()) {
                reading = false;
                stoppedAt = std::chrono::steady_clock::now();
                continue;
            }
            nextKeyByte = std::chrono::steady_clock::now() + std::chrono::milliseconds(t.keyPauseMs);
            if (t.keyPauseMs == 0) continue;
        }
        pollfd p = {fd, POLLIN, 0};
        int timeout = keySent < t.key.size() && s.keyAt != std::string::npos ? std::max(t.keyPauseMs, 1) : 1000;
        if (!late.empty() || shell >= 0) timeout = std::min(timeout, 20);  // an answer or the shell's read due
        if (poll(&p, 1, timeout) <= 0) continue;
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n <= 0) break;  // the program ended (a pty says EIO)
        s.out.append(buffer.data(), static_cast<size_t>(n));
        if (keySent > 0 && s.keyToFarewell < 0 && s.out.find(farewell, s.keyAt) != std::string::npos)
            s.keyToFarewell = std::chrono::duration<double>(std::chrono::steady_clock::now() - keyPressedAt).count();
        answer();
        sendAnswers(keySent);
        s.frames = static_cast<int>(count(s.out, t.frameMark));
        if (s.keyAt == std::string::npos && t.keyAfterFrames >= 0 && s.frames >= t.keyAfterFrames)
            s.keyAt = s.out.size();
        // The program's session is its own, an orphaned process group: the stop itself
        // is discarded, and the program goes on at once, as after `fg`.
        if (!suspended && t.suspendAfterFrames >= 0 && s.frames >= t.suspendAfterFrames) {
            kill(pid, SIGTSTP);
            suspended = true;
        }
        if (!exited && t.stopReadingAfterFrames >= 0 && s.frames >= t.stopReadingAfterFrames && reading) {
            reading = false;
            stoppedAt = std::chrono::steady_clock::now();
        }
        if (t.pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(t.pauseMs));
    }
    close(fd);  // a socket's caller hangs up once the stream has ended
    if (shell >= 0) close(shell);
    if (t.boardKeeps) close(child);
    if (!exited) {
        waitpid(pid, &status, 0);
        s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count();
    }
    char chunk[4096];
    for (ssize_t n; (n = read(errPipe[0], chunk, sizeof chunk)) > 0;) s.err.append(chunk, static_cast<size_t>(n));
    close(errPipe[0]);
    s.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);  // a death is never an exit
    return s;
}

// After the terminal is put back: the farewell alone. A pty's own settings turn each LF
// into CR LF on the way (onlcr); a socket carries the bytes as they are.
inline std::string farewellAsSent(bool pty) {
    std::string farewell;
    for (const char* c = farewellMessage.data(); *c != '$'; ++c) {
        if (*c == '\n' && pty) farewell += '\r';
        farewell += *c;
    }
    return farewell;
}

inline void expectFarewellLast(const Session& s, bool pty) {
    ASSERT_EQ(s.status, 1) << s.out.substr(s.out.size() > 400 ? s.out.size() - 400 : 0) << s.err;
    const size_t leave = s.out.rfind(LEAVE);
    ASSERT_NE(leave, std::string::npos);
    EXPECT_EQ(s.out.substr(leave + std::strlen(LEAVE)), farewellAsSent(pty));
}

// The strings ESC <introducer> ... ESC \ in the output, in order.
inline std::vector<std::string> strings(const std::string& out, const std::string& introducer) {
    std::vector<std::string> found;
    for (size_t at = out.find(introducer); at != std::string::npos; at = out.find(introducer, at + 1)) {
        const size_t end = out.find("\x1b\\", at);
        if (end == std::string::npos) break;
        found.push_back(out.substr(at, end + 2 - at));
    }
    return found;
}

inline std::vector<uint8_t> fromBase64(const std::string& text) {
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int have = 0;
    for (char c : text) {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = std::strchr(digits, c);
        if (c == '=' || !at || !c) continue;
        bits = (bits << 6) | static_cast<uint32_t>(at - digits);
        have += 6;
        if (have >= 8) {
            have -= 8;
            bytes.push_back(static_cast<uint8_t>(bits >> have));
        }
    }
    return bytes;
}

// What a terminal shows after the cells' byte stream, cell by cell as (top, bottom)
// colours in the encoder's own terms (16-colour index with bold as +8, 256-colour index,
// or 0xRRGGBB); a character of a page's line as its colour and background, with the
// character (UTF-8) in `text`. Reads only what the cells send: CUP, CUF, SGR, the blocks,
// spaces and the lines' characters.
struct ShownCells {
    int columns, rows;
    std::vector<std::pair<int, int>> cells;
    std::vector<std::string> text;  // "" for a cell of the picture
    int x = 0, y = 0, fg = -1, bg = -1;
    bool bold = false;

    ShownCells(int c, int r)
        : columns(c), rows(r), cells(static_cast<size_t>(c) * r, {-1, -1}), text(static_cast<size_t>(c) * r) {}

    void put(int top, int bottom, const std::string& character = "") {
        ASSERT_TRUE(x >= 0 && x < columns && y >= 0 && y < rows) << "a cell outside the screen at " << x << "," << y;
        cells[static_cast<size_t>(y) * columns + x] = {top, bottom};
        text[static_cast<size_t>(y) * columns + x] = character;
        ++x;
    }

    // Row `row` as the terminal shows its characters (a block or a space of the picture
    // as a space).
    std::string row(int r) const {
        std::string line;
        for (int k = 0; k < columns; ++k) {
            const std::string& t = text[static_cast<size_t>(r) * columns + k];
            line += t.empty() ? " " : t;
        }
        return line;
    }

    void sgr(const std::vector<int>& p) {
        for (size_t k = 0; k < p.size(); ++k) {
            const int v = p[k];
            if (v == 0) {
                fg = 7, bg = 0, bold = false;
            } else if (v == 1) {
                bold = true;
            } else if (v >= 30 && v <= 37) {
                fg = v - 30;
            } else if (v >= 40 && v <= 47) {
                bg = v - 40;
            } else if ((v == 38 || v == 48) && k + 1 < p.size()) {
                int& pen = v == 38 ? fg : bg;
                if (p[k + 1] == 5 && k + 2 < p.size()) {
                    pen = p[k + 2];
                    k += 2;
                } else if (p[k + 1] == 2 && k + 4 < p.size()) {
                    pen = p[k + 2] << 16 | p[k + 3] << 8 | p[k + 4];
                    k += 4;
                }
            } else {
                ADD_FAILURE() << "SGR " << v << " is not one the cells send";
            }
        }
    }

    void read(const std::string& out, bool sixteen) {
        for (size_t i = 0; i < out.size();) {
            const int shownFg = sixteen && bold ? fg + 8 : fg;
            if (out.compare(i, 2, "\x1b[") == 0) {
                size_t end = i + 2;
                while (end < out.size() && !std::isalpha(static_cast<unsigned char>(out[end]))) ++end;
                ASSERT_LT(end, out.size());
                std::vector<int> p;
                std::stringstream params(out.substr(i + 2, end - i - 2));
                for (std::string n; std::getline(params, n, ';');) p.push_back(n.empty() ? 0 : std::stoi(n));
                if (out[end] == 'H') {
                    y = p.at(0) - 1, x = p.at(1) - 1;
                } else if (out[end] == 'C') {
                    x += p.empty() ? 1 : p[0];
                } else if (out[end] == 'm') {
                    sgr(p.empty() ? std::vector<int>{0} : p);
                } else {
                    ADD_FAILURE() << "CSI " << out[end] << " is not one the cells send";
                }
                i = end + 1;
            } else if (out[i] == ' ') {
                put(bg, bg);
                ++i;
            } else if (out.compare(i, 3, "\xe2\x96\x80") == 0) {
                put(shownFg, bg);
                i += 3;
            } else if (out.compare(i, 3, "\xe2\x96\x84") == 0) {
                put(bg, shownFg);
                i += 3;
            } else if (out.compare(i, 3, "\xe2\x96\x88") == 0) {
                put(shownFg, shownFg);
                i += 3;
            } else {
                const auto lead = static_cast<unsigned char>(out[i]);
                const size_t length = lead < 0x80 ? 1 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
                ASSERT_TRUE(length > 0 && lead >= 0x20) << "byte " << int(lead) << " at " << i;
                put(shownFg, bg, out.substr(i, length));
                i += length;
            }
        }
    }
};

// A colour's 8-bit channels as the terminal shows it (xterm's 256-colour cube and greys).
inline std::array<int, 3> shownChannels(int colour, CellColours depth) {
    if (depth == CellColours::TRUECOLOUR) return {(colour >> 16) & 255, (colour >> 8) & 255, colour & 255};
    if (depth == CellColours::SIXTEEN) return {colour, colour, colour};  // told apart only by being equal
    return xtermChannels(colour);
}

// Drop files in a directory of their own, removed at the end.
struct DropFiles {
    std::string dir;
    std::vector<std::string> paths;
    DropFiles() {
        char d[] = "/tmp/bbstro-door-XXXXXX";
        dir = mkdtemp(d);
    }
    ~DropFiles() {
        for (const std::string& p : paths) unlink(p.c_str());
        rmdir(dir.c_str());
    }
    DropFiles(const DropFiles&) = delete;
    DropFiles& operator=(const DropFiles&) = delete;
    std::string write(const std::string& name, const std::string& text) {
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        paths.push_back(path);
        return path;
    }
    // DOOR32.SYS: telnet (2) on `handle` at `baud`, ANSI, with `minutes` left.
    std::string door32(int handle = 5, int minutes = 60, int baud = 0) {
        return write("DOOR32.SYS", "2\r\n" + std::to_string(handle) + "\r\n" + std::to_string(baud) +
                                       "\r\nBoard\r\n1\r\nA\r\nB\r\n10\r\n" + std::to_string(minutes) +
                                       "\r\n1\r\n1\r\n");
    }
    // DOOR.SYS: its 52 lines, the port, the baud rate (0: none), the minutes left and the
    // graphics mode as given.
    std::string doorSys(const std::string& port, int minutes = 60, const char* graphics = "GR", int baud = 0) {
        std::string text;
        for (int line = 1; line <= 52; ++line)
            text += (line == 1               ? port
                     : line == 2 && baud > 0 ? std::to_string(baud)
                     : line == 4             ? "1"
                     : line == 19            ? std::to_string(minutes)
                     : line == 20            ? graphics
                                             : "x") +
                    std::string("\r\n");
        return write("DOOR.SYS", text);
    }
};

inline std::string bytesOf(std::initializer_list<int> v) { return std::string(v.begin(), v.end()); }
