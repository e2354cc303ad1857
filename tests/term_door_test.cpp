// term_door_test.cpp -- bbstro-term as a board's door: on the caller's socket, from its
// drop file, over telnet, on a modem's line, for callers who vanish, and the board going
// on with its caller on the same connection afterwards.
#include "term_run.h"

namespace {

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

// The door ends and the board goes on with its caller on the same connection: the
// board's socket neither shut down nor changed, its menu written after the farewell and
// read by the caller, and none of the caller's terminal's answers left for the board to
// take as keys.
TEST(TermDoor, TheBoardGoesOnWithItsCaller) {
    DropFiles drops;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int handle;
        size_t readPiece;
        int pauseMs;
    };
    for (const Case& c :
         {Case{"DOOR32.SYS, the socket as handle 5", {"--door32", drops.door32()}, 5, 1 << 20, 0},
          Case{"DOOR.SYS, the socket as standard input and output", {"--door", drops.doorSys("COM1:")}, -1, 1 << 20, 0},
          Case{"DOOR32.SYS, a caller on a slow line", {"--door32", drops.door32()}, 5, 1024, 20},
          Case{"DOOR32.SYS, a caller at 2400 bps", {"--door32", drops.door32(5, 60, 2400)}, 5, 24, 100}}) {
        SCOPED_TRACE(c.name);
        Terminal t;
        t.socket = true;
        t.tcp = true;
        t.handle = c.handle;
        t.boardKeeps = true;
        t.frameMark = "\x1b[c";
        t.keyAfterFrames = 4;
        t.readPiece = c.readPiece;
        t.pauseMs = c.pauseMs;
        const Session s = runTerm(c.args, t);
        EXPECT_EQ(s.status, 1) << s.err;
        EXPECT_TRUE(s.boardWrote) << "the board's socket was shut down";
        ASSERT_NE(s.menuAt, std::string::npos) << "the caller did not get the board's menu";
        const std::string farewell = farewellAsSent(false);
        EXPECT_EQ(s.out.substr(s.menuAt - farewell.size(), farewell.size()), farewell);
        EXPECT_EQ(s.boardRead, "") << "left for the board to read";
        EXPECT_TRUE(s.boardsOptionsKept);
    }
}

// A caller who vanishes (nothing read, nothing answered: the packets dropped) or who stops
// reading (also just after a key) holds the node no longer than the time limit and a
// moment: the door ends with status 1 while the caller still reads nothing, where it once
// waited for the line.
TEST(TermDoor, ACallerWhoVanishesIsLetGoByTheTimeLimit) {
    DropFiles drops;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool answers;
        int stopAfterFrames;
        bool stopAfterKey = false;  // a key pressed in the second picture, then nothing read
    };
    const std::string drop = drops.door32();
    for (const Case& c :
         {Case{"silent from the start, cells", {"--door32", drop, "--seconds", "2"}, false, 0},
          Case{"stops reading, cells", {"--door32", drop, "--seconds", "2"}, true, 3},
          Case{"stops reading, sixel", {"--door32", drop, "--seconds", "2", "--mode", "sixel"}, true, 2},
          Case{"stops reading, --seconds without a drop file", {"--seconds", "2", "--mode", "cells"}, true, 3},
          Case{"a key, then stops reading, sixel",
               {"--door32", drop, "--seconds", "2", "--mode", "sixel"},
               true,
               -1,
               true}}) {
        SCOPED_TRACE(c.name);
        Terminal t;
        t.socket = true;
        t.tcp = true;
        t.handle = c.args[0] == "--door32" ? 5 : -1;
        t.answers = c.answers;
        t.sixel = true;
        t.frameMark = c.stopAfterKey ? "\x1bP" : "\x1b[";
        t.keyAfterFrames = c.stopAfterKey ? 2 : -1;
        t.stopReadingAfterFrames = c.stopAfterFrames;
        t.stopReadingAfterKey = c.stopAfterKey;
        const Session s = runTerm(c.args, t);
        EXPECT_EQ(s.status, 1) << s.err;
        EXPECT_GE(s.secondsAfterStop, 0) << "ended only once the caller read again";
        EXPECT_LT(s.seconds, 2 + 2.0);  // 2 s of show and the end, not TCP's minutes
    }
}

// Telnet's "synch": IAC DM with the DM as TCP urgent data. Read in line it is a command
// like any other, and the show goes on, also after a suspension (which gave the socket
// its option back meanwhile); the board's socket gets its option back at the end.
TEST(TermDoor, TelnetUrgentDataIsNoKey) {
    DropFiles drops;
    for (const int suspendAfter : {-1, 2}) {
        SCOPED_TRACE(suspendAfter < 0 ? "as it runs" : "after a suspension");
        Terminal t;
        t.socket = true;
        t.tcp = true;
        t.handle = 5;
        t.boardKeeps = true;
        t.frameMark = "\x1b[c";
        t.keyAfterFrames = 4;
        t.key = bytesOf({255, 242});
        t.keyUrgent = true;
        t.suspendAfterFrames = suspendAfter;
        const Session s = runTerm({"--door32", drops.door32(), "--seconds", "2"}, t);
        EXPECT_EQ(s.status, 1) << s.err;
        ASSERT_NE(s.keyAt, std::string::npos);
        EXPECT_GE(count(s.out, "\x1b[c", s.keyAt), 20u) << "the synch ended the show";
        EXPECT_TRUE(s.boardsOptionsKept);
        EXPECT_NE(s.menuAt, std::string::npos);
    }
}

// DOOR.SYS names no kind of line: a socket there is telnet (a raw 0xFF from a caller is
// no key anyway), so keep-alives and the window size are no keys; --raw says otherwise.
TEST(TermDoor, DoorSysOnASocketIsTelnet) {
    DropFiles drops;
    const std::string drop = drops.doorSys("COM1:");
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "--raw" : "telnet by default");
        Terminal t;
        t.socket = true;
        t.frameMark = "\x1b[c";
        t.keyAfterFrames = 4;
        t.key.clear();
        for (const std::string& unit : {bytesOf({255, 241}), bytesOf({255, 250, 31, 0, 100, 0, 30, 255, 240}),
                                        bytesOf({255, 241}), std::string("q")}) {
            t.key += unit;
            t.keyUnits.push_back(t.key.size());
        }
        t.keyPauseMs = 60;
        std::vector<std::string> args = {"--door", drop};
        if (raw) args.emplace_back("--raw");
        const Session s = runTerm(args, t);
        expectFarewellLast(s, false);
        const size_t leave = s.out.rfind(LEAVE);
        if (raw) {
            EXPECT_LE(count(s.out.substr(0, leave), "\x1b[c", s.keyAt), 2u);  // the first 0xFF was the key
        } else {
            EXPECT_GE(count(s.out.substr(0, leave), "\x1b[c", s.keyAt), 5u);  // the commands ended nothing
            EXPECT_NE(s.out.find("\x1b[30;", s.keyAt), std::string::npos);    // the 30th row of NAWS
        }
    }
}

// A caller on a modem's line (the test reads at the line's rate, through a small receive
// buffer, as a rate-limited proxy passes it on): the door learns the terminal within its
// questions' time, keeps half a second of the line in flight, and the whole farewell has
// come within 3 s of the key at 2400 bps, within 1 s from 1800 bytes a second up.
TEST(TermDoor, AKeyOnASlowLineIsHonouredInTime) {
    DropFiles drops;
    struct Case {
        const char* name;
        int baud;  // as the drop file says it (0: not said, as a telnet board writes)
        size_t bytesPerTenth;
        double atMost;
    };
    for (const Case& c : {Case{"2400 bps, said", 2400, 24, 3.0}, Case{"2400 bps, not said", 0, 24, 3.0},
                          Case{"1800 bytes a second", 0, 180, 1.0}}) {
        SCOPED_TRACE(c.name);
        Terminal t;
        t.socket = true;
        t.tcp = true;
        t.handle = 5;
        t.frameMark = "\x1b[c";
        t.keyAfterFrames = 6;
        t.readPiece = c.bytesPerTenth;
        t.pauseMs = 100;
        const Session s = runTerm({"--door32", drops.door32(5, 60, c.baud)}, t);
        expectFarewellLast(s, false);
        EXPECT_GE(s.keyToFarewell, 0);
        EXPECT_LE(s.keyToFarewell, c.atMost);
        if (c.baud) {
            EXPECT_EQ(s.out.find("\x1b[16t"), std::string::npos) << "asked what a modem's line does not need";
            // A modem's share of the line is a few bytes a frame: the frames still carry a
            // few cells each (spaced out in time), not one cell behind its cursor move
            // and question.
            std::vector<size_t> marks;
            for (size_t at = s.out.find(t.frameMark); at < s.keyAt; at = s.out.find(t.frameMark, at + 1))
                marks.push_back(at);
            ASSERT_GE(marks.size(), 3U);
            const size_t lastFrames = marks.back() - marks[1];
            EXPECT_GE(lastFrames / (marks.size() - 2), 40U) << "bytes a frame";
        }
    }
}

// A modem's caller (the board says 2400 bps or less) gets the cells, the text form such a
// line is used to, even from a client that answers it can show sixel; a faster line gets
// what the terminal answers.
TEST(TermDoor, AModemsCallerGetsCells) {
    DropFiles drops;
    for (const int baud : {2400, 9600}) {
        SCOPED_TRACE(std::to_string(baud) + " bps");
        Terminal t;
        t.socket = true;
        t.handle = 5;
        t.sixel = true;
        t.frameMark = "\x1b[c";
        t.keyAfterFrames = 3;
        const Session s = runTerm({"--door32", drops.door32(5, 60, baud)}, t);
        expectFarewellLast(s, false);
        const size_t sixel = s.out.find("\x1bP");
        if (baud <= 2400) {
            EXPECT_EQ(sixel, std::string::npos) << "a sixel picture at " << baud << " bps";
            EXPECT_NE(s.out.find("\x1b[0;3"), std::string::npos) << "no cells' colours";
        } else {
            EXPECT_NE(sixel, std::string::npos);
        }
    }
}

// The caller's character set, found as board software finds it: a UTF-8 character written
// and the cursor asked for. One column moved is a UTF-8 client, whatever the drop file
// implies; two a CP437 one; a cursor elsewhere leaves the drop file's CP437. An
// explicit --charset always wins, and then nothing is asked.
TEST(TermDoor, TheCallersCharsetIsAsked) {
    DropFiles drops;
    const std::string drop = drops.door32();
    struct Case {
        const char* name;
        std::string firstCursor;
        std::vector<std::string> more;
        bool utf8, asked;
    };
    for (const Case& c :
         {Case{"a UTF-8 client", "\x1b[1;2R", {}, true, true}, Case{"a CP437 terminal", "\x1b[1;3R", {}, false, true},
          Case{"no sense in the answer", "\x1b[25;80R", {}, false, true},
          Case{"--charset utf-8 wins", "", {"--charset", "utf-8"}, true, false},
          Case{"--charset cp437 wins", "", {"--charset", "cp437"}, false, false}}) {
        SCOPED_TRACE(c.name);
        Terminal t;
        t.socket = true;
        t.handle = 5;
        t.frameMark = "\x1b[c";
        t.firstCursor = c.firstCursor;
        std::vector<std::string> args = {"--door32", drop};
        args.insert(args.end(), c.more.begin(), c.more.end());
        const Session s = runTerm(args, t);
        expectFarewellLast(s, false);
        const size_t probe = s.out.find("\x1b[H\xc2\xb7\x1b[6n");
        EXPECT_EQ(probe != std::string::npos, c.asked);
        const std::string cells =
            s.out.substr(0, s.out.rfind(LEAVE)).substr(probe == std::string::npos ? 0 : probe + 7);
        const size_t utf8Blocks = count(cells, "\xe2\x96\x80") + count(cells, "\xe2\x96\x84");
        const size_t pcBlocks = count(cells, "\xdf") + count(cells, "\xdc");
        if (c.utf8) {
            EXPECT_GT(utf8Blocks, 100u);
            EXPECT_EQ(pcBlocks, 0u);
        } else {
            EXPECT_EQ(utf8Blocks, 0u);
            EXPECT_GT(pcBlocks, 100u);
        }
    }
}

// On a modem's line the questions take the line's time, and the modems' delays, before
// any answer can come: longer than a fast line's wait (at 1200 bps the questions' bytes
// alone take a fifth of a second). The door waits as long as the drop file's rate says,
// and so still learns the terminal (its frames paced by the answers) and the caller's
// charset (a UTF-8 client).
TEST(TermDoor, ASlowLinesLateAnswersAreWaitedFor) {
    DropFiles drops;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int handle;
    };
    for (const Case& c : {Case{"DOOR32.SYS", {"--door32", drops.door32(5, 60, 1200)}, 5},
                          Case{"DOOR.SYS", {"--door", drops.doorSys("COM1:", 60, "GR", 1200)}, -1}}) {
        SCOPED_TRACE(c.name);
        Terminal t;
        t.socket = true;
        t.handle = c.handle;
        t.frameMark = "\x1b[c";
        t.keyAfterFrames = -1;
        t.firstCursor = "\x1b[1;2R";
        t.answerDelayMs = 450;
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--seconds", "4"});
        const Session s = runTerm(args, t);
        expectFarewellLast(s, false);
        EXPECT_GE(s.frames, 2) << "the frames not paced by the answers";
        const std::string cells = s.out.substr(0, s.out.rfind(LEAVE));
        EXPECT_GT(count(cells, "\xe2\x96\x80") + count(cells, "\xe2\x96\x84"), 0u);
        EXPECT_EQ(count(cells, "\xdf") + count(cells, "\xdc"), 0u);
    }
}

// A page's character below 0x20 (the arrows and triangles of code page 437) never
// reaches a CP437 caller as a control byte: the board's name with two of them, through a
// door.
TEST(TermDoor, NoPageCharacterIsAControlByte) {
    DropFiles drops;
    const std::string board = drops.write("board.toml",
                                          "name = \"Arrow \xe2\x96\xba\xe2\x97\x84 Zone\"\n"
                                          "farewell_name = \"Arrow Zone\"\n");
    Terminal t;
    t.socket = true;
    t.handle = 5;
    t.frameMark = "\x1b[c";
    const Session s = runTerm({"--door32", drops.door32(), "--board", board, "--text", "characters"}, t);
    EXPECT_EQ(s.status, 1) << s.err;
    const std::string shown = s.out.substr(0, s.out.rfind(LEAVE));
    for (size_t at = 0; at < shown.size(); ++at) {
        const auto c = static_cast<unsigned char>(shown[at]);
        if (c < 0x20 && c != 0x1b) {
            ADD_FAILURE() << "control byte " << int(c) << " at " << at;
            break;
        }
    }
    EXPECT_NE(shown.find("Arrow ><"), std::string::npos);
}

}  // namespace
