// term_stream_test.cpp -- bbstro-term as a program on a pty (or a plain socket): its
// sixel, kitty and cell frames decoded and compared with the recorder's, its pacing on
// slow lines, a suspension, the background, the time limit, and the terminal put back.
#include "term_run.h"

namespace {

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
// has sixel but too small a sixel area for the picture gets cells (a pixel short either
// way; the picture's own 320x200 is enough).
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
        {"sixel claimed, its area the picture's own", "xterm", true, "\x1b[?2;0;320;200S", "\x1bP"},
        {"sixel claimed, its area a row short", "xterm", true, "\x1b[?2;0;320;199S", "\x1b[48;5;"},
        {"sixel claimed, its area a column short", "xterm", true, "\x1b[?2;0;319;200S", "\x1b[48;5;"},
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
        // The title's marks as the ASCII that looks like them.
        EXPECT_NE(s.out.find(std::string(".* ") + BOARD_DATA.name + " BBS *."), std::string::npos) << s.out;
        const std::string farewell = farewellAsSent(!c.socket);
        ASSERT_GE(s.out.size(), farewell.size());
        EXPECT_EQ(s.out.substr(s.out.size() - farewell.size()), farewell);
        EXPECT_LT(s.out.find(BOARD_DATA.pageB15), s.out.size() - farewell.size());
    }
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

// A terminal that answers the frames' questions late (busy drawing, or at the end of a
// slow link): the answers still on their way when a key ends the show are waited for, so
// that none of them lands at the shell's prompt once the show has given the line back.
// Within the half second the end always waits, and later, as long as the answers have
// been taking (cells of 64 bytes a frame: each frame's answer as late as the one before).
TEST(TermStream, NoLateAnswerReachesTheShell) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int answerDelayMs;
    };
    for (const Case& c : {Case{"sixel, 300 ms late", {"--mode", "sixel"}, 300},
                          Case{"cells, a second late", {"--mode", "cells", "--rate", "1920"}, 1000}}) {
        SCOPED_TRACE(c.name);
        Terminal t;
        t.sixel = true;
        t.frameMark = "\x1b[c";
        t.keyAfterFrames = 5;
        t.answerDelayMs = c.answerDelayMs;
        t.answerDelayAfterFrames = 1;  // the start-up questions answered at once
        t.shellKeeps = true;
        const Session s = runTerm(c.args, t);
        expectFarewellLast(s, true);
        EXPECT_EQ(s.shellRead, "") << "reached the shell";
    }
}

// The terminal's set-up turns autowrap off (a cell in the last column would otherwise
// move the cursor on) and the end turns it on again; and where the picture would fill the
// text area to its bottom-right corner, that cell is left alone: a board terminal that
// wraps as soon as the last column is written would scroll the whole picture up a row.
TEST(TermStream, NoCellScrollsThePicture) {
    Terminal t;
    t.socket = true;
    t.columns = 67;  // 4:3 of 25 rows of 1:2 cells: the picture fills it
    t.frameMark = "\x1b[c";
    t.keyAfterFrames = 8;
    const Session s = runTerm({"--mode", "cells", "--colours", "256", "--text", "picture", "--rate", "0"}, t);
    expectFarewellLast(s, false);
    const size_t noWrap = s.out.find("\x1b[?7l"), cleared = s.out.find("\x1b[2J", s.out.find("\x1b[6n"));
    ASSERT_NE(noWrap, std::string::npos);
    ASSERT_NE(cleared, std::string::npos);
    EXPECT_LT(noWrap, cleared);
    const size_t leave = s.out.rfind("\x1b[?7h");
    ASSERT_NE(leave, std::string::npos);
    std::string cells = s.out.substr(cleared + 4, leave - cleared - 4);
    for (size_t at; (at = cells.find("\x1b[c")) != std::string::npos;) cells.erase(at, 3);
    ShownCells shown(67, 25);
    shown.read(cells, false);
    EXPECT_EQ(shown.cells[24 * 67 + 66], std::make_pair(-1, -1)) << "the bottom-right cell was written";
    EXPECT_NE(shown.cells[24 * 67 + 65], std::make_pair(-1, -1));
    EXPECT_NE(shown.cells[23 * 67 + 66], std::make_pair(-1, -1));
}

}  // namespace
