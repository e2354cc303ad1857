// term_test.cpp -- bbstro-term's pieces and its byte streams. The program runs on a pty
// (or a socket, as a door gets it) with this test as the terminal: answering its
// questions as a terminal would, reading as fast or as slowly as a line goes. Its sixel
// and kitty pictures are decoded (libsixel, zlib) and compared with the recorder's frames.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sixel.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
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

namespace {

constexpr const char* LEAVE = "\x1b[?1049l";

// ---- the pieces -------------------------------------------------------------------------

TEST(TerminalInput, AnswersAreToldFromKeys) {
    struct Case {
        const char* name;
        std::string bytes;
        bool flush, expectCursor;
        int keys;
        size_t left;  // bytes kept for later
        int attributes;
        bool sixel, kitty;
        int cellWidth, cellHeight, row, column;
    };
    const Case cases[] = {
        {"a letter", "a", false, false, 1, 0, 0, false, false, 0, 0, 0, 0},
        {"Ctrl+C is a key (the keyboard is raw)", "\x03", false, false, 1, 0, 0, false, false, 0, 0, 0, 0},
        {"device attributes with sixel", "\x1b[?62;4;22c", false, false, 0, 0, 1, true, false, 0, 0, 0, 0},
        {"device attributes without", "\x1b[?1;2c", false, false, 0, 0, 1, false, false, 0, 0, 0, 0},
        {"4 as the class is not sixel", "\x1b[?4c", false, false, 0, 0, 1, false, false, 0, 0, 0, 0},
        {"two answers", "\x1b[?1;2c\x1b[?1;2c", false, false, 0, 0, 2, false, false, 0, 0, 0, 0},
        {"an arrow key", "\x1b[A", false, false, 1, 0, 0, false, false, 0, 0, 0, 0},
        {"F1 as SS3", "\x1bOP", false, false, 1, 0, 0, false, false, 0, 0, 0, 0},
        {"Alt+x", "\x1bx", false, false, 1, 0, 0, false, false, 0, 0, 0, 0},
        {"a lone Escape waits for more", "\x1b", false, false, 0, 1, 0, false, false, 0, 0, 0, 0},
        {"a lone Escape that stayed alone is a key", "\x1b", true, false, 1, 0, 0, false, false, 0, 0, 0, 0},
        {"an answer cut short waits", "q\x1b[?62;", false, false, 1, 6, 0, false, false, 0, 0, 0, 0},
        {"kitty says OK", "\x1b_Gi=31;OK\x1b\\", false, false, 0, 0, 0, false, true, 0, 0, 0, 0},
        {"kitty says no", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\", false, false, 0, 0, 0, false, false, 0, 0, 0, 0},
        {"the cell size", "\x1b[6;16;8t", false, false, 0, 0, 0, false, false, 8, 16, 0, 0},
        {"the cursor, asked for", "\x1b[25;80R", false, true, 0, 0, 0, false, false, 0, 0, 25, 80},
        {"the same bytes unasked are a key (Shift+F3)", "\x1b[1;2R", false, false, 1, 0, 0, false, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::string input = c.bytes;
        TerminalAnswers answers;
        answers.expectCursor = c.expectCursor;
        EXPECT_EQ(takeInput(input, answers, c.flush), c.keys) << c.name;
        EXPECT_EQ(input.size(), c.left) << c.name;
        EXPECT_EQ(answers.deviceAttributes, c.attributes) << c.name;
        EXPECT_EQ(answers.sixel, c.sixel) << c.name;
        EXPECT_EQ(answers.kitty, c.kitty) << c.name;
        EXPECT_EQ(answers.cellWidth, c.cellWidth) << c.name;
        EXPECT_EQ(answers.cellHeight, c.cellHeight) << c.name;
        EXPECT_EQ(answers.cursorRow, c.row) << c.name;
        EXPECT_EQ(answers.cursorColumn, c.column) << c.name;
    }
}

TEST(Placement, FourByThreeCentredInTheTextArea) {
    struct Case {
        TerminalSize size;
        Placement expected;
    };
    const Case cases[] = {
        {{80, 25, 0, 0}, {6, 0, 67, 25}},       // cells taken as 1:2: 4:3 of 25 rows is 66.7 columns
        {{120, 40, 0, 0}, {6, 0, 107, 40}},     //
        {{40, 25, 0, 0}, {0, 5, 40, 15}},       // narrow: the width decides
        {{80, 25, 640, 400}, {6, 0, 67, 25}},   // 8x16 cells, as assumed
        {{80, 25, 800, 250}, {23, 0, 33, 25}},  // square cells
        {{1, 1, 0, 0}, {0, 0, 1, 1}},           // never nothing
    };
    for (const Case& c : cases) {
        const Placement p = placePicture(c.size);
        EXPECT_EQ(p.column, c.expected.column) << c.size.columns << "x" << c.size.rows;
        EXPECT_EQ(p.row, c.expected.row) << c.size.columns << "x" << c.size.rows;
        EXPECT_EQ(p.columns, c.expected.columns) << c.size.columns << "x" << c.size.rows;
        EXPECT_EQ(p.rows, c.expected.rows) << c.size.columns << "x" << c.size.rows;
    }
}

// ---- the recorder's frames and the show's colours --------------------------------------

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

constexpr int RECORDED = 300;  // the first ten seconds of the show

// Frames 1..RECORDED as bbstro-record writes them (raw colour indices).
const std::string& recordedFrames() {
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

const uint8_t* recordedFrame(int n) {
    return reinterpret_cast<const uint8_t*>(recordedFrames().data()) + static_cast<size_t>(n - 1) * SURFACE_SIZE;
}

// The show's colours at 8 bits, through the conversion every backend uses.
std::array<uint8_t, 768> showColours() {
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
int findFrame(const std::vector<uint8_t>& rgb, int from, int tolerance) {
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

// ---- the program on a line, with this test as its terminal ------------------------------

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
};

struct Session {
    std::string out;
    std::string err;  // the program's stderr
    int status = -1;
    size_t keyAt = std::string::npos;  // how much had come when the key was pressed
    int frames = 0;
};

size_t count(const std::string& s, const std::string& what, size_t from = 0) {
    size_t n = 0;
    for (size_t at = s.find(what, from); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
    return n;
}

Session runTerm(const std::vector<std::string>& args, const Terminal& t) {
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
    winsize size{25, 80, static_cast<unsigned short>(t.pixels ? 640 : 0),
                 static_cast<unsigned short>(t.pixels ? 400 : 0)};
    const pid_t pid = t.socket ? fork() : forkpty(&fd, nullptr, nullptr, &size);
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
    if (t.socket) close(child);
    close(errPipe[1]);
    Session s;
    // The questions answered in the order they came, as a terminal does.
    size_t scanned = 0;
    std::string held;
    const auto answer = [&] {
        const std::pair<const char*, std::string> questions[] = {
            {"\x1b[c", t.answers ? (t.sixel ? "\x1b[?62;4;22c" : "\x1b[?62;22c") : ""},
            {"\x1b[6n", "\x1b[25;80R"},
            {"\x1b[16t", t.cellSize},
            {"\x1b[?2;1;0S", t.sixelGeometry}};
        for (;;) {
            size_t first = std::string::npos;
            const std::pair<const char*, std::string>* which = nullptr;
            for (const auto& q : questions) {
                const size_t at = s.out.find(q.first, scanned);
                if (at < first) first = at, which = &q;
            }
            if (!which) return;
            scanned = first + std::strlen(which->first);
            held += which->second;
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
    while (std::chrono::steady_clock::now() < end) {
        if (s.keyAt != std::string::npos && keySent < t.key.size() && std::chrono::steady_clock::now() >= nextKeyByte) {
            EXPECT_EQ(write(fd, &t.key[keySent++], 1), 1);
            sendAnswers(keySent);
            nextKeyByte = std::chrono::steady_clock::now() + std::chrono::milliseconds(t.keyPauseMs);
            if (t.keyPauseMs == 0) continue;
        }
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, keySent < t.key.size() && s.keyAt != std::string::npos ? std::max(t.keyPauseMs, 1) : 1000) <= 0)
            continue;
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n <= 0) break;  // the program ended (a pty says EIO)
        s.out.append(buffer.data(), static_cast<size_t>(n));
        answer();
        sendAnswers(keySent);
        s.frames = static_cast<int>(count(s.out, t.frameMark));
        if (s.keyAt == std::string::npos && t.keyAfterFrames >= 0 && s.frames >= t.keyAfterFrames)
            s.keyAt = s.out.size();
        // The pty's session is the program's own, an orphaned process group: the stop
        // itself is discarded, and the program goes on at once, as after `fg`.
        if (!suspended && t.suspendAfterFrames >= 0 && s.frames >= t.suspendAfterFrames) {
            kill(pid, SIGTSTP);
            suspended = true;
        }
        if (t.pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(t.pauseMs));
    }
    close(fd);  // a socket's caller hangs up once the stream has ended
    int status = 0;
    waitpid(pid, &status, 0);
    char chunk[4096];
    for (ssize_t n; (n = read(errPipe[0], chunk, sizeof chunk)) > 0;) s.err.append(chunk, static_cast<size_t>(n));
    close(errPipe[0]);
    s.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);  // a death is never an exit
    return s;
}

// After the terminal is put back: the farewell alone. A pty's own settings turn each LF
// into CR LF on the way (onlcr); a socket carries the bytes as they are.
std::string farewellAsSent(bool pty) {
    std::string farewell;
    for (const char* c = farewellMessage.data(); *c != '$'; ++c) {
        if (*c == '\n' && pty) farewell += '\r';
        farewell += *c;
    }
    return farewell;
}

void expectFarewellLast(const Session& s, bool pty) {
    ASSERT_EQ(s.status, 1) << s.out.substr(s.out.size() > 400 ? s.out.size() - 400 : 0) << s.err;
    const size_t leave = s.out.rfind(LEAVE);
    ASSERT_NE(leave, std::string::npos);
    EXPECT_EQ(s.out.substr(leave + std::strlen(LEAVE)), farewellAsSent(pty));
}

// The strings ESC <introducer> ... ESC \ in the output, in order.
std::vector<std::string> strings(const std::string& out, const std::string& introducer) {
    std::vector<std::string> found;
    for (size_t at = out.find(introducer); at != std::string::npos; at = out.find(introducer, at + 1)) {
        const size_t end = out.find("\x1b\\", at);
        if (end == std::string::npos) break;
        found.push_back(out.substr(at, end + 2 - at));
    }
    return found;
}

TEST(TermStream, SixelFramesAreTheRecordersFrames) {
    Terminal t;
    t.sixel = true;
    t.frameMark = "\x1bP";
    const Session s = runTerm({}, t);  // chosen from the answer: attribute 4
    expectFarewellLast(s, true);
    // The pictures written before the key (the key may cut the one on its way short).
    const std::vector<std::string> frames = strings(s.out.substr(0, s.keyAt), "\x1bP");
    ASSERT_GE(frames.size(), 4u);
    int last = 0;
    for (const std::string& sixel : frames) {
        unsigned char *pixels = nullptr, *palette = nullptr;
        int width = 0, height = 0, colours = 0;
        ASSERT_EQ(
            sixel_decode_raw(reinterpret_cast<unsigned char*>(const_cast<char*>(sixel.data())),
                             static_cast<int>(sixel.size()), &pixels, &width, &height, &palette, &colours, nullptr),
            SIXEL_OK);
        ASSERT_EQ(width, SCREEN_WIDTH);
        ASSERT_EQ(height, SCREEN_HEIGHT);
        std::vector<uint8_t> rgb(SURFACE_SIZE * 3);
        for (int p = 0; p < SURFACE_SIZE; ++p) std::memcpy(&rgb[3 * p], &palette[3 * pixels[p]], 3);
        std::free(pixels);
        std::free(palette);
        // Sixel colours are percentages: within one 8-bit level, nothing else may differ.
        const int n = findFrame(rgb, last + 1, 1);
        ASSERT_GT(n, last) << "sixel picture " << last << "+ is no frame of the show";
        if (last == 0) {
            EXPECT_EQ(n, 1);  // the first frame shown is the show's first
        }
        last = n;
    }
}

std::vector<uint8_t> fromBase64(const std::string& text) {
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

TEST(TermStream, KittyFramesAreExact) {
    Terminal t;
    t.frameMark = "\x1b_Ga=T";
    const Session s = runTerm({"--mode", "kitty"}, t);
    expectFarewellLast(s, true);
    // Each picture: a transmit command and its continuation chunks (m=1 ... m=0); those
    // written before the key (it may cut the one on its way short).
    std::vector<std::string> payloads;
    bool lastComplete = true;
    for (const std::string& command : strings(s.out.substr(0, s.keyAt), "\x1b_G")) {
        const std::string keys = command.substr(3, command.find(';') - 3);
        const std::string data = command.substr(command.find(';') + 1, command.size() - 2 - command.find(';') - 1);
        if (keys.find("a=T") != std::string::npos) {
            EXPECT_NE(keys.find("f=24"), std::string::npos) << keys;
            EXPECT_NE(keys.find("s=320,v=200"), std::string::npos) << keys;
            EXPECT_NE(keys.find("c=67,r=25"), std::string::npos) << keys;  // 4:3 on 8x16 cells
            payloads.emplace_back();
        }
        if (keys.find("a=d") == std::string::npos) payloads.back() += data;
        lastComplete = keys.find("a=d") != std::string::npos || keys.find("m=0") != std::string::npos;
    }
    if (!lastComplete) payloads.pop_back();  // its last chunks came after the key
    ASSERT_GE(payloads.size(), 4u);
    int last = 0;
    for (const std::string& payload : payloads) {
        const std::vector<uint8_t> packed = fromBase64(payload);
        std::vector<uint8_t> rgb(SURFACE_SIZE * 3);
        uLongf size = rgb.size();
        ASSERT_EQ(uncompress(rgb.data(), &size, packed.data(), packed.size()), Z_OK);
        ASSERT_EQ(size, rgb.size());
        const int n = findFrame(rgb, last + 1, 0);
        ASSERT_GT(n, last) << "kitty picture after frame " << last << " is no frame of the show";
        last = n;
    }
}

TEST(TermStream, CellsSendWhatChangedOnly) {
    Terminal t;
    t.frameMark = "\x1b[c";  // each frame ends with the question
    t.keyAfterFrames = 12;
    const Session s = runTerm({"--colours", "256", "--rate", "0"}, t);  // the first frame in full
    expectFarewellLast(s, true);
    std::vector<size_t> sizes;
    for (size_t at = s.out.find("\x1b[2J", 40), next; at != std::string::npos; at = next) {
        next = s.out.find("\x1b[c", at + 1);
        if (next == std::string::npos) break;
        sizes.push_back(next - at);
        next += 3;
    }
    ASSERT_GE(sizes.size(), 8u);
    // The first frame has every cell; the lights move a little a frame, and the rest stays.
    for (size_t k = 2; k < sizes.size(); ++k) EXPECT_LT(sizes[k], sizes[0] / 2) << "frame " << k;
    EXPECT_EQ(s.out.find("38;2;"), std::string::npos);  // 256 colours as asked
}

TEST(TermStream, TheSameFrameTwiceSendsNothing) {
    ColourRegisters registers;
    std::memcpy(registers.level.data(), basePalette.data(), 768);
    std::string error, out;
    for (CellColours colours : {CellColours::SIXTEEN, CellColours::TWO_FIFTY_SIX, CellColours::TRUECOLOUR}) {
        ASSERT_TRUE(startCells({0, 0, 67, 25}, colours, Charset::UTF8, 0, error)) << error;
        out.clear();
        Surface frame;
        std::memcpy(frame.data(), recordedFrame(10), SURFACE_SIZE);
        encodeCells(frame, registers, out);
        EXPECT_GT(out.size(), 67u * 25u);
        out.clear();
        encodeCells(frame, registers, out);
        EXPECT_EQ(out, "");
    }
    stopCells();
}

// ---- the cells as a terminal shows them ------------------------------------------------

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
std::array<int, 3> shownChannels(int colour, CellColours depth) {
    if (depth == CellColours::TRUECOLOUR) return {(colour >> 16) & 255, (colour >> 8) & 255, colour & 255};
    if (depth == CellColours::SIXTEEN) return {colour, colour, colour};  // told apart only by being equal
    return xtermChannels(colour);
}

// In truecolour each half cell is the mean of the picture's pixels under it, each channel
// rounded to the nearest level, at every size: from one cell (a half of 32000 pixels) to
// more cells than pixels, over a frame of the show and over a screen all at full white
// (the largest sums there are).
TEST(CellPicture, TruecolourHalvesAreTheMeansOfTheirPixels) {
    const ColourRegisters registers = showRegisters();
    Surface white;
    white.fill(TEXT_COLOUR);
    ASSERT_EQ(expandLevel(registers.level[3 * TEXT_COLOUR]), 255);
    Surface shown;
    std::memcpy(shown.data(), recordedFrame(30), SURFACE_SIZE);
    // The pixels [start, end) of part k of `parts` over `size`, at least one.
    const auto range = [](int k, int parts, int size) {
        const int start = std::min(k * size / parts, size - 1);
        return std::make_pair(start, std::max((k + 1) * size / parts, start + 1));
    };
    setCellText(CellText::PICTURE);
    for (const auto& [columns, rows] : {std::pair{1, 1}, {7, 3}, {67, 25}, {320, 100}, {333, 120}})
        for (const Surface* frame : {&shown, &white}) {
            SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows) + (frame == &white ? " white" : ""));
            std::string error, out;
            ASSERT_TRUE(startCells({0, 0, columns, rows}, CellColours::TRUECOLOUR, Charset::UTF8, 0, error)) << error;
            encodeCells(*frame, registers, out);
            ShownCells cells(columns, rows);
            cells.read(out, false);
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < columns; ++x) {
                    int colour[2];
                    for (int half = 0; half < 2; ++half) {
                        const auto [left, right] = range(x, columns, SCREEN_WIDTH);
                        const auto [top, bottom] = range(2 * y + half, 2 * rows, SCREEN_HEIGHT);
                        long sums[3] = {0, 0, 0};
                        for (int py = top; py < bottom; ++py)
                            for (int px = left; px < right; ++px)
                                for (int k = 0; k < 3; ++k)
                                    sums[k] += expandLevel(registers.level[3 * (*frame)[py * SCREEN_WIDTH + px] + k]);
                        const long count = static_cast<long>(right - left) * (bottom - top);
                        colour[half] = 0;
                        for (const long sum : sums)
                            colour[half] = colour[half] << 8 | static_cast<int>((sum + count / 2) / count);
                    }
                    ASSERT_EQ(cells.cells[static_cast<size_t>(y) * columns + x], std::make_pair(colour[0], colour[1]))
                        << x << "," << y;
                }
        }
    setCellText(CellText::AUTO);
    stopCells();
}

// At 30 frames a second and bbstro-term's default rate, an 80x25 terminal in truecolour
// gets three seconds of the show within the rate, each frame within its share; without
// the limit the same frames would take several times as much.
TEST(CellRate, TruecolourAt80x25KeepsToTheRate) {
    const ColourRegisters registers = showRegisters();
    const Placement place = placePicture({80, 25, 0, 0});
    constexpr size_t BUDGET = CELLS_RATE / 30;
    std::string error, out;
    size_t total[2] = {0, 0};
    for (int limited = 0; limited < 2; ++limited) {
        ASSERT_TRUE(startCells(place, CellColours::TRUECOLOUR, Charset::UTF8, limited ? BUDGET : 0, error)) << error;
        for (int n = 1; n <= 90; ++n) {
            Surface frame;
            std::memcpy(frame.data(), recordedFrame(n), SURFACE_SIZE);
            out.clear();
            encodeCells(frame, registers, out);
            if (limited) {
                EXPECT_LE(out.size(), BUDGET) << "frame " << n;
            }
            total[limited] += out.size();
        }
    }
    stopCells();
    EXPECT_LE(total[1], 3 * CELLS_RATE);
    EXPECT_GT(total[0], 2 * total[1]);  // the limit has work to do here
}

// Under a rate far below what the show's changes take, the picture still gets there:
// held still, it is sent in full within a few seconds, each frame within the budget, and
// the terminal then shows what an unlimited encoder would. From a cleared screen that is
// exactly the picture; after the show has moved, the same picture to the tolerance the
// unlimited encoder keeps (a cell is resent only when it moved further).
TEST(CellRate, AStillPictureIsReachedInFull) {
    const ColourRegisters registers = showRegisters();
    const Placement place = placePicture({80, 25, 0, 0});
    struct Case {
        CellColours colours;
        int tolerance;  // levels a channel, as the encoder resends
    };
    for (const Case c :
         {Case{CellColours::SIXTEEN, 0}, Case{CellColours::TWO_FIFTY_SIX, 40}, Case{CellColours::TRUECOLOUR, 16}}) {
        SCOPED_TRACE(static_cast<int>(c.colours));
        const bool sixteen = c.colours == CellColours::SIXTEEN;
        std::string error, out;
        Surface still;
        std::memcpy(still.data(), recordedFrame(120), SURFACE_SIZE);
        ShownCells unlimited(80, 25);
        ASSERT_TRUE(startCells(place, c.colours, Charset::UTF8, 0, error)) << error;
        encodeCells(still, registers, out);
        unlimited.read(out, sixteen);

        for (int moving : {0, 60}) {
            SCOPED_TRACE(moving);
            constexpr size_t BUDGET = 500;
            ASSERT_TRUE(startCells(place, c.colours, Charset::UTF8, BUDGET, error)) << error;
            ShownCells limited(80, 25);
            Surface frame;
            for (int n = 1; n <= moving; ++n) {
                std::memcpy(frame.data(), recordedFrame(60 + n), SURFACE_SIZE);
                out.clear();
                encodeCells(frame, registers, out);
                limited.read(out, sixteen);
            }
            int frames = 0;
            for (;; ++frames) {
                ASSERT_LT(frames, 300) << "still not all sent after 10 seconds";
                out.clear();
                encodeCells(still, registers, out);
                if (out.empty()) break;
                EXPECT_LE(out.size(), BUDGET);
                limited.read(out, sixteen);
            }
            EXPECT_GT(frames, 3);  // the budget did hold it back
            for (size_t i = 0; i < limited.cells.size(); ++i) {
                const auto [top, bottom] = limited.cells[i];
                const auto [wantTop, wantBottom] = unlimited.cells[i];
                if (moving == 0 || c.tolerance == 0 || wantTop < 0) {  // (outside the picture: untouched)
                    ASSERT_EQ(limited.cells[i], unlimited.cells[i]) << "cell " << i;
                    continue;
                }
                ASSERT_TRUE(top >= 0 && bottom >= 0) << "cell " << i;
                for (int k = 0; k < 3; ++k) {
                    ASSERT_LE(std::abs(shownChannels(top, c.colours)[k] - shownChannels(wantTop, c.colours)[k]),
                              c.tolerance)
                        << "cell " << i;
                    ASSERT_LE(std::abs(shownChannels(bottom, c.colours)[k] - shownChannels(wantBottom, c.colours)[k]),
                              c.tolerance)
                        << "cell " << i;
                }
            }
        }
    }
    stopCells();
}

// In 16 colours the cells are the text screen of bbstro-record's ANSI art, cell for cell
// (with the eight backgrounds a terminal has): the relief in half blocks by the same rule,
// each line of the page as its characters in the text's colour. In every depth the lines
// are there as characters, in UTF-8 or code page 437; as picture, none is.
TEST(CellText, TheLinesAreCharactersOverTheRelief) {
    const ColourRegisters registers = showRegisters();
    const Placement place = placePicture({80, 25, 0, 0});
    // A character of code page 437 as UTF-8: one, two (U+00B7 "·", a board's decoration) or
    // three bytes.
    const auto utf8Of16 = [](uint16_t u) {
        if (u < 0x80) return std::string(1, static_cast<char>(u));
        if (u < 0x800) return std::string{static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))};
        return std::string{static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (u & 0x3F))};
    };
    for (const long n : {30L, 94L}) {
        Surface frame;
        std::memcpy(frame.data(), recordedFrame(static_cast<int>(n)), SURFACE_SIZE);
        std::vector<TextCell> want;
        textModeCells(frame, registers, place.columns, place.rows, false, want);
        for (CellColours colours : {CellColours::SIXTEEN, CellColours::TWO_FIFTY_SIX, CellColours::TRUECOLOUR})
            for (Charset charset : {Charset::UTF8, Charset::CP437}) {
                SCOPED_TRACE("frame " + std::to_string(n) + " depth " + std::to_string(static_cast<int>(colours)) +
                             (charset == Charset::CP437 ? " cp437" : " utf-8"));
                std::string error, out;
                ASSERT_TRUE(startCells(place, colours, charset, 0, error)) << error;
                encodeCells(frame, registers, out);
                if (charset == Charset::CP437) {
                    // The blocks and the characters are single bytes: as UTF-8 for the reader.
                    std::string utf8;
                    for (const char c : out) {
                        const auto b = static_cast<uint8_t>(c);
                        if (b < 0x80) {
                            utf8 += c;
                            continue;
                        }
                        utf8 += utf8Of16(CP437_UNICODE[b]);
                    }
                    out = utf8;
                }
                ShownCells shown(80, 25);
                shown.read(out, colours == CellColours::SIXTEEN);
                for (int y = 0; y < place.rows; ++y)
                    for (int x = 0; x < place.columns; ++x) {
                        const TextCell& w = want[static_cast<size_t>(y) * place.columns + x];
                        const size_t i = static_cast<size_t>(y + place.row) * 80 + place.column + x;
                        std::string character;
                        if (w.code) character = utf8Of16(CP437_UNICODE[w.code]);
                        if (character == " ") character = "";  // a space reads as the picture's
                        ASSERT_EQ(shown.text[i] == " " ? "" : shown.text[i], character) << x << "," << y;
                        if (colours == CellColours::SIXTEEN && character.empty() && !w.code) {
                            ASSERT_EQ(shown.cells[i], std::make_pair(int{w.fg}, int{w.bg})) << x << "," << y;
                        }
                    }
            }
    }
    setCellText(CellText::PICTURE);
    std::string error, out;
    ASSERT_TRUE(startCells(place, CellColours::TWO_FIFTY_SIX, Charset::UTF8, 0, error)) << error;
    Surface frame;
    std::memcpy(frame.data(), recordedFrame(30), SURFACE_SIZE);
    encodeCells(frame, registers, out);
    ShownCells shown(80, 25);
    shown.read(out, false);
    for (const std::string& t : shown.text) EXPECT_TRUE(t.empty() || t == " ") << t;
    setCellText(CellText::AUTO);
    stopCells();
    // Characters unless every pixel has a half block: a picture of 320x120 cells.
    EXPECT_TRUE(cellTextShown({0, 0, 319, 120}));
    EXPECT_TRUE(cellTextShown({0, 0, 320, 119}));
    EXPECT_FALSE(cellTextShown({0, 0, 320, 120}));
}

// A door: the socket board software hands over, no termios, and the size asked of the
// terminal itself. The farewell comes through byte for byte. The blocks in CP437, as a
// BBS terminal in its PC character set takes them.
TEST(TermStream, ADoorOnASocket) {
    Terminal t;
    t.socket = true;
    t.frameMark = "\x1b[c";
    const Session s = runTerm({"--charset", "cp437"}, t);
    expectFarewellLast(s, false);
    EXPECT_NE(s.out.find("\x1b[6n"), std::string::npos);     // the size is asked
    EXPECT_NE(s.out.find("\x1b[25;7H"), std::string::npos);  // and used: the last row of 25
    EXPECT_EQ(s.out.find("\x1b[26;"), std::string::npos);
    // The environment is this machine's, not the caller's: 16 colours, as every terminal.
    EXPECT_EQ(s.out.find("38;5;"), std::string::npos);
    EXPECT_GT(count(s.out, "\xdf") + count(s.out, "\xdc"), 100u);
    EXPECT_EQ(s.out.find("\xe2\x96"), std::string::npos);
}

// Built with a frame rate of 0, the program runs unpaced and still ends on a key,
// through the farewell.
TEST(TermStream, AnUnpacedBuildRunsAndEnds) {
    Terminal t;
    t.frameMark = "\x1b[c";
    t.keyAfterFrames = 30;
    t.program = BBSTRO_TERM_UNPACED;
    const Session s = runTerm({"--mode", "cells"}, t);
    EXPECT_EQ(s.status, 1);
    EXPECT_GE(s.frames, 30);
    expectFarewellLast(s, true);
}

// A slow line: the terminal reads 4 KB every 25 ms (160 KB/s; a pty hands over at most
// 4 KB a read), where a sixel frame is about 70 KB. Frames are dropped, not queued: once the key is pressed, what still
// comes is at most the frames already on their way. On a pty and on a socket; answering the questions (paced by the
// answers), and on a socket not answering (paced by how much the socket holds).
TEST(TermStream, ASlowLineQueuesNoFrames) {
    struct Case {
        const char* name;
        bool socket, answers;
    };
    for (const Case& c : {Case{"pty", false, true}, Case{"socket", true, true}, Case{"silent socket", true, false}}) {
        Terminal t;
        t.socket = c.socket;
        t.answers = c.answers;
        t.sixel = true;
        t.frameMark = "\x1bP";
        t.keyAfterFrames = 5;
        t.readPiece = 4096;
        t.pauseMs = 25;
        const Session s = runTerm({"--mode", "sixel"}, t);
        expectFarewellLast(s, !c.socket);
        ASSERT_NE(s.keyAt, std::string::npos) << c.name << ": " << s.frames << " frames, " << s.out.size() << " bytes";
        const std::vector<std::string> frames = strings(s.out, "\x1bP");
        size_t largest = 0;
        for (const auto& f : frames) largest = std::max(largest, f.size());
        const size_t afterKey = s.out.size() - s.keyAt;
        EXPECT_LT(afterKey, 3 * largest) << c.name << ": " << afterKey << " bytes after the key";
        EXPECT_LE(count(s.out, "\x1bP", s.keyAt), 3u) << c.name;
    }
}

// ---- a board's door -------------------------------------------------------------------

// The picture where the terminal's pixel size puts it: the kernel's (a pty of 640x400
// for 80x25), the cell size or the sixel geometry the terminal answers, or none (top
// left; the kitty picture then takes cells as 1:2). Cells of unequal sides, so that a
// row and a column swapped show.
TEST(TermStream, PicturesArePlacedByThePixelSizeTheTerminalTells) {
    struct Case {
        const char* name;
        bool socket;
        std::string cellSize, sixelGeometry;
        const char* sixelAt;  // the cursor before the sixel picture
        const char* kittyAt;  // before the kitty picture, and its cells
        const char* kittyCells;
    };
    const Case cases[] = {
        {"pty 640x400", false, "", "", "\x1b[7;21H", "\x1b[1;7H", "c=67,r=25"},
        {"socket, no pixels", true, "", "", "\x1b[1;1H", "\x1b[1;7H", "c=67,r=25"},
        {"socket, 10x20 cells", true, "\x1b[6;20;10t", "", "\x1b[8;25H", "\x1b[1;7H", "c=67,r=25"},
        {"socket, 16x16 cells", true, "\x1b[6;16;16t", "", "\x1b[7;31H", "\x1b[1;24H", "c=33,r=25"},
        {"socket, sixel geometry 1000x500", true, "", "\x1b[?2;0;1000;500S", "\x1b[8;29H", "\x1b[1;13H", "c=56,r=25"},
    };
    for (const Case& c : cases) {
        for (const char* mode : {"sixel", "kitty"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + mode);
            Terminal t;
            t.socket = c.socket;
            t.sixel = true;
            t.cellSize = c.cellSize;
            t.sixelGeometry = c.sixelGeometry;
            const bool sixel = std::strcmp(mode, "sixel") == 0;
            t.frameMark = sixel ? "\x1bP" : "\x1b_Ga=T";
            t.keyAfterFrames = 2;
            const Session s = runTerm({"--mode", mode}, t);
            expectFarewellLast(s, !c.socket);
            const size_t first = s.out.find(t.frameMark);
            ASSERT_NE(first, std::string::npos);
            const std::string at = sixel ? c.sixelAt : c.kittyAt;
            EXPECT_EQ(s.out.compare(first - at.size(), at.size(), at), 0)
                << "placed at " << s.out.substr(s.out.rfind("\x1b[", first - 1) + 1, first);
            if (!sixel) {
                EXPECT_NE(s.out.find(c.kittyCells, first), std::string::npos);
            }
        }
    }
}

// What the terminal answers decides over what TERM says, and a terminal that says it
// has sixel but too small a sixel area for the picture gets cells.
TEST(TermStream, TheAnswersWinOverTerm) {
    struct Case {
        const char* name;
        const char* term;
        bool sixel;
        std::string sixelGeometry;
        const char* expected;  // what starts the frames
    };
    const Case cases[] = {
        {"TERM says kitty, the answers sixel", "xterm-kitty", true, "", "\x1bP"},
        {"TERM says mlterm, the answers no sixel", "mlterm", false, "", "\x1b[48;5;"},
        {"sixel claimed, its area too small", "xterm", true, "\x1b[?2;0;200;100S", "\x1b[48;5;"},
        {"sixel claimed, its area large enough", "xterm", true, "\x1b[?2;0;800;600S", "\x1bP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal t;
        t.term = c.term;
        t.sixel = c.sixel;
        t.sixelGeometry = c.sixelGeometry;
        t.frameMark = "\x1b[c";
        const Session s = runTerm({"--colours", "256"}, t);
        expectFarewellLast(s, true);
        EXPECT_GE(count(s.out, c.expected), 3u);
        if (std::strcmp(c.expected, "\x1bP") != 0) {
            EXPECT_EQ(count(s.out, "\x1bP"), 0u);
        }
        EXPECT_EQ(count(s.out, "\x1b_Ga=T"), 0u);
    }
}

// No ANSI: TERM=dumb on a pty, or a door whose caller has ASCII only (DOOR32.SYS
// emulation 0). The pages' lines and the farewell, and not one escape; keys still end it.
TEST(TermStream, PlainTextWithoutAnsi) {
    char dir[] = "/tmp/bbstro-door-XXXXXX";
    const std::string drop = std::string(mkdtemp(dir)) + "/DOOR32.SYS";
    std::ofstream(drop) << "2\r\n5\r\n0\r\nBoard\r\n1\r\nA\r\nB\r\n10\r\n60\r\n0\r\n1\r\n";
    struct Case {
        const char* name;
        bool socket;
        std::vector<std::string> args;
    };
    for (const Case& c : {Case{"TERM=dumb", false, {}}, Case{"DOOR32.SYS emulation 0", true, {"--door32", drop}}}) {
        SCOPED_TRACE(c.name);
        Terminal t;
        t.socket = c.socket;
        t.handle = c.socket ? 5 : -1;
        t.term = c.socket ? "xterm-256color" : "dumb";
        t.frameMark = "\r\n";
        t.keyAfterFrames = 20;  // once both pages are there
        const Session s = runTerm(c.args, t);
        EXPECT_EQ(s.status, 1) << s.err;
        EXPECT_EQ(s.out.find('\x1b'), std::string::npos);
        for (char ch : s.out) ASSERT_TRUE(ch == '\r' || ch == '\n' || (ch >= 0x20 && ch < 0x7f)) << int(ch);
        EXPECT_NE(s.out.find(BOARD_DATA.mail), std::string::npos);
        EXPECT_NE(s.out.find(BOARD_DATA.pageB15), std::string::npos);  // the second page's last line
        const std::string farewell = farewellAsSent(!c.socket);
        ASSERT_GE(s.out.size(), farewell.size());
        EXPECT_EQ(s.out.substr(s.out.size() - farewell.size()), farewell);
        EXPECT_LT(s.out.find(BOARD_DATA.pageB15), s.out.size() - farewell.size());
    }
    unlink(drop.c_str());
    rmdir(dir);
}

// A door from DOOR32.SYS on a raw telnet socket (connection type 2, the socket as
// descriptor 5): 16-colour cells in CP437, as ANSI without more says. The client's
// keep-alives, negotiation and subnegotiations, a byte at a time, are no keys: the show
// goes on through them and ends at the key after them. Its window size (NAWS 100x30)
// lays the picture out anew.
TEST(TermStream, ADoorFromItsDropFileOnTelnet) {
    char dir[] = "/tmp/bbstro-door-XXXXXX";
    const std::string drop = std::string(mkdtemp(dir)) + "/DOOR32.SYS";
    std::ofstream(drop) << "2\r\n5\r\n0\r\nBoard\r\n1\r\nA\r\nB\r\n10\r\n60\r\n1\r\n1\r\n";
    Terminal t;
    t.socket = true;
    t.handle = 5;
    t.frameMark = "\x1b[c";
    t.keyAfterFrames = 4;
    const auto b = [](std::initializer_list<int> v) { return std::string(v.begin(), v.end()); };
    // Keep-alive, WILL NAWS, NAWS 100x30, DO ECHO, a terminal type, are you there,
    // keep-alive; then the key.
    const std::vector<std::string> commands = {b({255, 241}),
                                               b({255, 251, 31}),
                                               b({255, 250, 31, 0, 100, 0, 30, 255, 240}),
                                               b({255, 253, 1}),
                                               b({255, 250, 24, 0, 'V', 'T', 255, 240}),
                                               b({255, 246}),
                                               b({255, 241}),
                                               "q"};
    t.key.clear();
    for (const std::string& c : commands) {
        t.key += c;
        t.keyUnits.push_back(t.key.size());
    }
    t.keyPauseMs = 15;
    const Session s = runTerm({"--door32", drop}, t);
    expectFarewellLast(s, false);
    const size_t leave = s.out.rfind(LEAVE);
    EXPECT_GE(count(s.out.substr(0, leave), "\x1b[c", s.keyAt), 5u);  // the commands ended nothing
    EXPECT_NE(s.out.find("\x1b[30;", s.keyAt), std::string::npos);    // the 30th row of NAWS
    EXPECT_GT(s.out.find("\x1b[26;"), s.keyAt);                       // not before
    EXPECT_EQ(s.out.find("38;5;"), std::string::npos);
    EXPECT_EQ(s.out.find("\xe2\x96"), std::string::npos);
    EXPECT_GT(count(s.out, "\xdf") + count(s.out, "\xdc"), 100u);
    EXPECT_EQ(s.out.find('\xff'), std::string::npos);  // nothing answered
    unlink(drop.c_str());
    rmdir(dir);
}

// A malformed drop file: its line named, status 2, and not a byte on the caller's line.
TEST(TermStream, AMalformedDropFileLeavesTheLineAlone) {
    char dir[] = "/tmp/bbstro-door-XXXXXX";
    const std::string drop = std::string(mkdtemp(dir)) + "/DOOR32.SYS";
    std::ofstream(drop) << "2\r\n5\r\n0\r\nBoard\r\n1\r\nA\r\nB\r\n10\r\nsixty\r\n1\r\n1\r\n";
    Terminal t;
    t.socket = true;
    t.frameMark = "\x1b[c";
    const Session s = runTerm({"--door32", drop}, t);
    EXPECT_EQ(s.status, 2);
    EXPECT_EQ(s.out, "");
    EXPECT_NE(s.err.find("line 9 (the minutes left) is \"sixty\""), std::string::npos) << s.err;
    // A handle that is no line: named, as well.
    std::ofstream(drop) << "2\r\n9\r\n0\r\nBoard\r\n1\r\nA\r\nB\r\n10\r\n60\r\n1\r\n1\r\n";
    const Session closed = runTerm({"--door32", drop}, t);
    EXPECT_EQ(closed.status, 2);
    EXPECT_EQ(closed.out, "");
    EXPECT_NE(closed.err.find("handle 9 is closed"), std::string::npos) << closed.err;
    unlink(drop.c_str());
    rmdir(dir);
}

// --seconds, or the minutes a drop file says the caller has left (none: at once),
// whichever comes first: the show ends by itself as a key would, terminal given back,
// farewell, status 1.
TEST(TermStream, TheTimeUpEndsTheShowAsAKeyWould) {
    char dir[] = "/tmp/bbstro-door-XXXXXX";
    const std::string drop = std::string(mkdtemp(dir)) + "/DOOR32.SYS";
    std::ofstream(drop) << "2\r\n5\r\n0\r\nBoard\r\n1\r\nA\r\nB\r\n10\r\n0\r\n1\r\n1\r\n";
    struct Case {
        const char* name;
        bool door;
        std::vector<std::string> args;
    };
    for (const Case& c : {Case{"--seconds 1", false, {"--seconds", "1"}},
                          Case{"no minutes left, --seconds 60", true, {"--door32", drop, "--seconds", "60"}}}) {
        SCOPED_TRACE(c.name);
        Terminal t;
        t.socket = c.door;
        t.handle = c.door ? 5 : -1;
        t.frameMark = "\x1b[c";
        t.keyAfterFrames = -1;
        const Session s = runTerm(c.args, t);
        expectFarewellLast(s, !c.door);
        EXPECT_GE(s.frames, 10);
        EXPECT_LE(s.frames, 60);  // ended by the second, not by the minute
    }
    unlink(drop.c_str());
    rmdir(dir);
}

// In the background (as under `timeout` without --foreground) the first change of the
// terminal would stop the program: it says so and ends, the terminal untouched.
TEST(TermStream, InTheBackgroundItSaysSoAndEnds) {
    Terminal t;
    t.background = true;
    t.frameMark = "\x1b[c";
    const Session s = runTerm({}, t);
    EXPECT_EQ(s.status, 2);
    EXPECT_EQ(s.out.find('\x1b'), std::string::npos);
    EXPECT_NE(s.err.find("runs in the background"), std::string::npos) << s.err;
}

// A key while a kitty picture is on its way cuts it short between its chunks or inside
// one. Kitty 0.26 then waits for the picture's remaining chunks, and a delete does not end
// that wait: the next program's first picture (or graphics query) would be taken as more
// of ours. So the cut picture gets its last chunk (empty) before anything else is sent,
// and every string is closed. The line is slow and silent, so the program is nearly always
// in the middle of a frame when the key comes.
TEST(TermStream, AKittyPictureCutShortIsEnded) {
    int cut = 0;  // pictures cut short, over all cases
    for (int keyAfter : {2, 3, 4}) {
        SCOPED_TRACE(keyAfter);
        Terminal t;
        t.answers = false;
        t.frameMark = "\x1b_Ga=T";
        t.keyAfterFrames = keyAfter;
        t.readPiece = 1000 + 331 * static_cast<size_t>(keyAfter);  // cut at different places
        t.pauseMs = 10;
        const Session s = runTerm({"--mode", "kitty"}, t);
        expectFarewellLast(s, true);
        // Kitty's state, command by command: whether it waits for more of a picture (a
        // continuation whose keys came only in part is dropped and changes nothing).
        bool waiting = false;
        std::vector<std::string> payloads;
        for (const std::string& command : strings(s.out, "\x1b_G")) {
            const size_t end = command.find_first_of(";\x1b", 3);
            const std::string keys = command.substr(3, end - 3);
            if (keys.find("a=d") != std::string::npos) {
                EXPECT_FALSE(waiting) << "a delete while kitty waits for more of a picture";
                continue;
            }
            if (keys.rfind("a=T", 0) == 0) {
                payloads.emplace_back();
                waiting = keys.find("m=1") != std::string::npos;
            } else if (keys.find("m=0") != std::string::npos || keys.find("m=1") != std::string::npos) {
                waiting = keys.find("m=1") != std::string::npos;
            }
            if (command[end] == ';' && !payloads.empty())
                payloads.back() += command.substr(end + 1, command.size() - end - 3);
        }
        EXPECT_FALSE(waiting) << "kitty is left waiting for more of a picture";
        for (const std::string& payload : payloads) {
            const std::vector<uint8_t> packed = fromBase64(payload);
            std::vector<uint8_t> rgb(SURFACE_SIZE * 3);
            uLongf size = rgb.size();
            if (uncompress(rgb.data(), &size, packed.data(), packed.size()) != Z_OK || size != rgb.size()) ++cut;
        }
        // Every string closed, none left open for the farewell to land in.
        EXPECT_EQ(count(s.out, "\x1b_G"), count(s.out, "\x1b\\"));
    }
    EXPECT_GT(cut, 0) << "the key cut no picture short";
}

// kill -TSTP in the middle of a picture on a slow line: the suspension ends the open
// string (and a kitty picture's wait) itself, so what was left of that frame must not follow
// once the show goes on: outside its strings it would be shown as text (base64 or sixel
// data) until the next frame. A terminal's reading of the stream: no text but the farewell.
TEST(TermStream, ASuspensionInAPictureLeavesNoneOfItAsText) {
    struct Case {
        const char* mode;
        const char* frameMark;
        bool sixel;
    };
    for (const Case& c : {Case{"kitty", "\x1b_Ga=T", false}, Case{"sixel", "\x1bP", true}}) {
        for (int suspendAfter : {2, 3}) {
            SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(suspendAfter));
            Terminal t;
            t.sixel = c.sixel;
            t.frameMark = c.frameMark;
            t.suspendAfterFrames = suspendAfter;
            t.keyAfterFrames = suspendAfter + 2;  // a whole picture drawn again first
            t.readPiece = 1000 + 331 * static_cast<size_t>(suspendAfter);
            t.pauseMs = 10;
            const Session s = runTerm({"--mode", c.mode}, t);
            expectFarewellLast(s, true);
            const size_t farewell = s.out.rfind(LEAVE);
            ASSERT_GE(count(s.out.substr(0, farewell), LEAVE), 1) << "the suspension did not give the terminal back";
            // Ground text, outside strings (ESC P, ESC _ to ESC \) and control sequences.
            std::string text;
            enum { GROUND, ESCAPE, CONTROL, STRING, STRING_ESCAPE } state = GROUND;
            for (size_t i = 0; i < farewell; ++i) {
                const unsigned char b = static_cast<unsigned char>(s.out[i]);
                switch (state) {
                    case GROUND:
                        if (b == 0x1b)
                            state = ESCAPE;
                        else if (b >= 0x20)
                            text += static_cast<char>(b);
                        break;
                    case ESCAPE:
                        state = b == '[' ? CONTROL : b == 'P' || b == '_' ? STRING : GROUND;
                        break;
                    case CONTROL:
                        if (b >= 0x40 && b <= 0x7e) state = GROUND;
                        break;
                    case STRING:
                        if (b == 0x1b) state = STRING_ESCAPE;
                        break;
                    case STRING_ESCAPE:
                        state = b == '\\' ? GROUND : STRING;
                        break;
                }
            }
            EXPECT_EQ(text, "") << "shown as text";
        }
    }
}

// A TCP socket whose caller reads slowly (about 10 KB/s through a small receive buffer)
// and presses a key again while the farewell is on its way: the farewell and the restore
// still reach it (the door does not close on what the caller still sends, which would
// reset the connection and drop what it had queued). Answering, sixel asked for: the
// line is too slow for it, cells instead, said on stderr, and what comes after the key
// is within a second of the line. Silent, paced by what the socket holds: the farewell
// still comes after the bytes queued before it. A key during the first picture cuts it
// short: what follows is what the door had given the socket (8 KB at most unsent) and
// what the network holds, under a second at the cells' 60 KB/s.
TEST(TermStream, ASlowSocketGetsItsTail) {
    struct Case {
        const char* name;
        bool answers;
        const char* frameMark;
        int keyAfterFrames;
        size_t afterKey;  // bytes at most after the key
    };
    for (const Case& c : {Case{"answering", true, "\x1b[c", 12, 10000}, Case{"silent", false, "\x1b[", 2000, 0},
                          Case{"answering, a key during the first picture", true, "\x1bP", 1, 20000}}) {
        SCOPED_TRACE(c.name);
        Terminal t;
        t.socket = true;
        t.tcp = true;
        t.answers = c.answers;
        t.sixel = true;
        t.frameMark = c.frameMark;
        t.keyAfterFrames = c.keyAfterFrames;
        t.readPiece = 1024;
        t.pauseMs = 100;
        t.key = "qqq";  // an impatient caller: the later keys come while the farewell is on its way
        t.keyPauseMs = 700;
        const Session s =
            runTerm(c.answers ? std::vector<std::string>{"--mode", "sixel"} : std::vector<std::string>{}, t);
        expectFarewellLast(s, false);
        if (c.answers) {
            EXPECT_LE(count(s.out, "\x1bP"), 1u);
            EXPECT_LE(s.out.size() - s.keyAt, c.afterKey);
        }
        if (c.keyAfterFrames == 12) {
            EXPECT_NE(s.err.find("too slow for sixel"), std::string::npos) << s.err;
        }
    }
}

// A frame cut short, by where: its string closed (the ESC of an ESC \\ already sent gets
// its backslash), and a kitty picture that kitty still waits on given its empty last chunk.
TEST(KittyFrames, ACutFrameIsEnded) {
    const std::string end = "\x1b_Gm=0;\x1b\\";
    const std::string first = "\x1b[1;7H\x1b_Ga=T,f=24,o=z,s=320,v=200,i=1,c=67,r=25,C=1,q=2,m=1;AAAA\x1b\\";
    const struct {
        const char* name;
        std::string sent, ending;
    } cases[] = {
        {"nothing sent", "", ""},
        {"before the picture", "\x1b[1;7", ""},
        {"inside the first chunk", first.substr(0, first.size() - 4), "\x1b\\" + end},
        {"inside its keys, before m", first.substr(0, 30), "\x1b\\"},
        {"inside its keys, m=1 sent", first.substr(0, first.find("m=1") + 3), "\x1b\\" + end},
        {"inside the ESC \\ that closes it", first.substr(0, first.size() - 1), "\\" + end},
        {"between chunks", first, end},
        {"inside a continuation's keys", first + "\x1b_Gm", "\x1b\\" + end},
        {"inside a continuation", first + "\x1b_Gm=1;AAAA", "\x1b\\" + end},
        {"inside the last chunk", first + "\x1b_Gm=0;AA", "\x1b\\"},
        {"inside the delete", first + "\x1b_Gm=0;AAAA\x1b\\\x1b_Ga=d,d=I", "\x1b\\"},
        {"after the delete", first + "\x1b_Gm=0;AAAA\x1b\\\x1b_Ga=d,d=I,i=2,q=2\x1b\\\x1b[", ""},
        {"inside a sixel", "\x1bPq#0;2;0;0;0~~", "\x1b\\"},
        {"after a sixel", "\x1bPq#0;2;0;0;0~~\x1b\\\x1b[", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(endOfCutPicture(c.sent), c.ending) << c.name;
}

// Kitty frames take turns between two image ids: each frame's delete removes the image
// before it, never the one it has just sent.
TEST(KittyFrames, EachDeleteRemovesThePreviousImage) {
    const ColourRegisters registers = showRegisters();
    const Placement place = placePicture({80, 25, 640, 400});
    const auto value = [](const std::string& command, const char* key) {
        const size_t at = command.find(key);
        return at == std::string::npos
                   ? -1
                   : static_cast<int>(std::strtol(command.c_str() + at + std::strlen(key), nullptr, 10));
    };
    int previous = -1;
    for (int n = 1; n <= 5; ++n) {
        Surface frame;
        std::memcpy(frame.data(), recordedFrame(n), SURFACE_SIZE);
        std::string out;
        encodeKitty(frame, registers, place, out);
        int shown = -1, deleted = -1;
        for (const std::string& command : strings(out, "\x1b_G")) {
            if (command.find("a=T") != std::string::npos) shown = value(command, ",i=");
            if (command.find("a=d") != std::string::npos) {
                EXPECT_EQ(deleted, -1) << "one delete a frame";
                EXPECT_GT(out.find(command), out.find("a=T")) << "the delete after the new picture";
                deleted = value(command, ",i=");
            }
        }
        ASSERT_GT(shown, 0);
        EXPECT_NE(deleted, shown) << "frame " << n;
        if (previous > 0) {
            EXPECT_EQ(deleted, previous) << "frame " << n;
        }
        previous = shown;
    }
}

}  // namespace
