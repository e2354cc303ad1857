// door_parts_test.cpp -- what a door's line is made of, without a line: the flow of a
// slow line (LineFlow) on an injected clock, telnet's commands split at every byte, and
// the drop files, well-formed and not.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/term/drop_file.h"
#include "platform/term/line_flow.h"
#include "platform/term/telnet.h"

namespace {

using namespace std::chrono_literals;

// ---- the flow of a slow line --------------------------------------------------------

// A line of 30,000 bytes a second: each frame's answer comes when its bytes have gone.
TEST(LineFlow, CountsBytesAgainstTheMeasuredRate) {
    const FlowClock::time_point t0{};
    LineFlow flow;
    flowStart(flow, true, t0);
    EXPECT_TRUE(flowMayWrite(flow, 3000, false, t0));  // nothing on the way
    flowSent(flow, 3000, t0);
    EXPECT_FALSE(flowMayWrite(flow, 3000, false, t0 + 10ms));  // no rate yet: one frame at a time
    flowAnswered(flow, 1, t0 + 100ms);
    EXPECT_NEAR(flow.rate, 30000, 1);
    EXPECT_EQ(flow.inFlight, 0u);
    // Small frames: two may be on the way while they take the line under half a second.
    flowSent(flow, 3000, t0 + 100ms);
    EXPECT_TRUE(flowMayWrite(flow, 3000, false, t0 + 110ms));
    flowSent(flow, 3000, t0 + 110ms);
    EXPECT_FALSE(flowMayWrite(flow, 3000, false, t0 + 120ms));  // two questions wait
    // The second was queued behind the first: measured from the first's answer.
    flowAnswered(flow, 1, t0 + 200ms);
    flowAnswered(flow, 1, t0 + 300ms);
    EXPECT_NEAR(flow.rate, 30000, 1);
    // A large frame: 12,000 on the way and 12,000 more would take 0.8 s: it waits.
    flowSent(flow, 12000, t0 + 300ms);
    EXPECT_FALSE(flowMayWrite(flow, 12000, false, t0 + 310ms));
    EXPECT_TRUE(flowMayWrite(flow, 2000, false, t0 + 310ms));  // a small one still fits
    flowSent(flow, 2000, t0 + 310ms);
    flowCut(flow);  // cut short before its question: forgotten
    EXPECT_EQ(flow.inFlight, 12000u);
    EXPECT_FALSE(flowTooSlowFor(flow, 29000));
    EXPECT_TRUE(flowTooSlowFor(flow, 31000));  // a frame over a second of the line
}

TEST(LineFlow, ALostAnswerIsForgottenWhenOverdue) {
    const FlowClock::time_point t0{};
    LineFlow flow;
    flowStart(flow, true, t0);
    flowSent(flow, 1000, t0);
    flowAnswered(flow, 1, t0 + 100ms);                            // 10,000 bytes a second
    flowSent(flow, 20000, t0 + 100ms);                            // due two seconds later
    EXPECT_FALSE(flowMayWrite(flow, 20000, false, t0 + 3s));      // 2.9 s: late, not yet lost
    EXPECT_FALSE(flowMayWrite(flow, 20000, true, t0 + 4s));       // the line still holds bytes: not lost
    EXPECT_FALSE(flowMayWrite(flow, 20000, false, t0 + 5500ms));  // 1.5 s since it held them
    EXPECT_TRUE(flowMayWrite(flow, 20000, false, t0 + 8100ms));   // due + 2 s since: lost
    EXPECT_TRUE(flow.onTheWay.empty());
    // Its answer coming after all covers nothing.
    flowAnswered(flow, 1, t0 + 8200ms);
    EXPECT_EQ(flow.inFlight, 0u);
}

// Before any answer, a large first frame is given the time a slow modem would take.
TEST(LineFlow, NoRateYetWaitsAsForASlowModem) {
    const FlowClock::time_point t0{};
    LineFlow flow;
    flowStart(flow, true, t0);
    flowSent(flow, 60000, t0);  // 20 s at 3,000 bytes a second
    EXPECT_FALSE(flowMayWrite(flow, 60000, false, t0 + 21s));
    EXPECT_TRUE(flowMayWrite(flow, 60000, false, t0 + 23s));
    // Answered at 6 s: 10,000 bytes a second, too slow for such frames at once.
    flowStart(flow, true, t0);
    flowSent(flow, 60000, t0);
    flowAnswered(flow, 1, t0 + 6s);
    EXPECT_NEAR(flow.rate, 10000, 1);
    EXPECT_TRUE(flowTooSlowFor(flow, 60000));
    EXPECT_FALSE(flowTooSlowFor(flow, 2000));
}

TEST(LineFlow, ATerminalThatDoesNotAnswerIsNotCounted) {
    LineFlow flow;
    flowStart(flow, false, FlowClock::time_point{});
    flowSent(flow, 100000, FlowClock::time_point{});
    EXPECT_TRUE(flow.onTheWay.empty());
    EXPECT_FALSE(flowTooSlowFor(flow, 1 << 30));  // nothing measured: never judged
}

// ---- telnet ----------------------------------------------------------------------------

std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

// Each case's bytes fed whole, then split at every byte: the data and the size the same.
TEST(Telnet, CommandsAreNeverData) {
    struct Case {
        const char* name;
        std::string in, data;
        int columns, rows;
    };
    const Case cases[] = {
        {"plain keys", "ab", "ab", 0, 0},
        {"a keep-alive", bytes({255, 241}), "", 0, 0},
        {"negotiation, each verb", bytes({255, 251, 1, 255, 252, 3, 255, 253, 0, 255, 254, 24}), "", 0, 0},
        {"are you there, go ahead, break", bytes({255, 246, 255, 249, 255, 243}), "", 0, 0},
        {"a key among commands", bytes({255, 241, 'q', 255, 253, 31}), "q", 0, 0},
        {"IAC IAC is the byte 255", bytes({255, 255}), bytes({255}), 0, 0},
        {"NAWS 100x30", bytes({255, 250, 31, 0, 100, 0, 30, 255, 240}), "", 100, 30},
        {"NAWS with a doubled 255 (255 columns)", bytes({255, 250, 31, 0, 255, 255, 0, 40, 255, 240}), "", 255, 40},
        {"terminal type subnegotiation", bytes({255, 250, 24, 0, 'V', 'T', '1', '0', '0', 255, 240}), "", 0, 0},
        {"Enter as CR NUL", bytes({'\r', 0}), "\r", 0, 0},
        {"Enter as CR LF", "\r\n", "\r\n", 0, 0},
    };
    for (const Case& c : cases) {
        for (size_t split = 0; split <= c.in.size(); ++split) {
            TelnetReader reader;
            std::string data;
            if (split == 0) {
                takeTelnet(reader, c.in.data(), c.in.size(), data);
            } else {
                for (size_t at = 0; at < c.in.size(); at += split)
                    takeTelnet(reader, c.in.data() + at, std::min(split, c.in.size() - at), data);
            }
            EXPECT_EQ(data, c.data) << c.name << ", pieces of " << split;
            EXPECT_EQ(reader.columns, c.columns) << c.name << ", pieces of " << split;
            EXPECT_EQ(reader.rows, c.rows) << c.name << ", pieces of " << split;
            EXPECT_EQ(reader.sizeChanged, c.columns > 0) << c.name;
            EXPECT_EQ(reader.state, TelnetReader::State::DATA) << c.name << ": nothing left unfinished";
        }
    }
    EXPECT_EQ(telnetEscaped(bytes({'a', 255, 'b'})), bytes({'a', 255, 255, 'b'}));
}

// ---- drop files ------------------------------------------------------------------------

std::string writeFile(const std::string& text) {
    char path[] = "/tmp/bbstro-drop-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    return path;
}

// DOOR32.SYS with the given first, second, ninth, tenth and eleventh lines.
std::string door32(const char* type, const char* handle, const char* minutes, const char* emulation,
                   const char* node = "3") {
    return std::string(type) + "\r\n" + handle + "\r\n38400\r\nBoard 1.0\r\n7\r\nAda Lovelace\r\nada\r\n30\r\n" +
           minutes + "\r\n" + emulation + "\r\n" + node + "\r\n";
}

TEST(DropFile, Door32) {
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        Connection connection;
        int handle, minutes, node;
        bool ansi;
        const char* error;  // what the message names
    };
    const Case cases[] = {
        {"telnet, ANSI", door32("2", "5", "42", "1"), true, Connection::TELNET, 5, 42, 3, true, ""},
        {"serial, ASCII", door32("1", "7", "10", "0"), true, Connection::SERIAL, 7, 10, 3, false, ""},
        {"local: no handle", door32("0", "0", "60", "4"), true, Connection::LOCAL, -1, 60, 3, true, ""},
        {"LF only", "2\n5\n0\nx\n1\na\nb\n1\n9\n1\n1\n", true, Connection::TELNET, 5, 9, 1, true, ""},
        {"a connection type unknown", door32("3", "5", "42", "1"), false, {}, 0, 0, 0, false, "line 1 ("},
        {"a handle not a number", door32("2", "sock", "42", "1"), false, {}, 0, 0, 0, false, "line 2 ("},
        {"minutes negative", door32("2", "5", "-1", "1"), false, {}, 0, 0, 0, false, "line 9 ("},
        {"an emulation unknown", door32("2", "5", "42", "7"), false, {}, 0, 0, 0, false, "line 10 ("},
        {"junk after a number", door32("2", "5", "42", "1x"), false, {}, 0, 0, 0, false, "line 10 ("},
        {"saved with a byte-order mark",
         "\xef\xbb\xbf" + door32("2", "5", "42", "1"),
         false,
         {},
         0,
         0,
         0,
         false,
         "starts with a byte-order mark"},
        {"UTF-16", std::string("2\0\r\0\n\0", 6), false, {}, 0, 0, 0, false, "line 1 has a NUL byte"},
        {"a baud rate not a number", "2\r\n5\r\nfast\r\n", false, {}, 0, 0, 0, false, "line 3 (the baud rate)"},
        {"cut short", "2\r\n5\r\n38400\r\n", false, {}, 0, 0, 0, false, "line 9 (the minutes left) is missing"},
        {"empty", "", false, {}, 0, 0, 0, false, "line 1 ("},
        {"a line past the thousandth",
         door32("2", "5", "42", "1") +
             [] {
                 std::string more;
                 for (int line = 12; line <= 1001; ++line) more += "x\r\n";
                 return more;
             }(),
         false,
         {},
         0,
         0,
         0,
         false,
         "line 1001: a drop file has at most 1000 lines"},
        {"larger than any drop file, with no line end",
         std::string(258001, 'x'),
         false,
         {},
         0,
         0,
         0,
         false,
         ": 258001 bytes: larger than any drop file can be (at most 258000)"},
    };
    for (const Case& c : cases) {
        const std::string path = writeFile(c.text);
        DropFile drop;
        std::string error;
        EXPECT_EQ(readDoor32(path, drop, error), c.ok) << c.name << ": " << error;
        if (c.ok) {
            EXPECT_EQ(drop.connection, c.connection) << c.name;
            EXPECT_EQ(drop.handle, c.handle) << c.name;
            EXPECT_EQ(drop.minutesLeft, c.minutes) << c.name;
            EXPECT_EQ(drop.node, c.node) << c.name;
            EXPECT_EQ(drop.ansi, c.ansi) << c.name;
        } else {
            EXPECT_NE(error.find("DOOR32.SYS file " + path), std::string::npos) << error;
            EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        }
        unlink(path.c_str());
    }
    DropFile drop;
    std::string error;
    // Files that are no drop file by what they are, refused before a byte is read: a
    // directory opens as a file would and has no lines; /dev/zero never ends.
    const struct {
        const char* path;
        const char* error;
    } notFiles[] = {
        {"/nonexistent/DOOR32.SYS", "/nonexistent/DOOR32.SYS: no such file"},
        {"/tmp", "/tmp: a directory, not a drop file"},
        {"/dev/zero", "/dev/zero: not a regular file"},
    };
    for (const auto& c : notFiles) {
        EXPECT_FALSE(readDoor32(c.path, drop, error));
        EXPECT_EQ(error, std::string("DOOR32.SYS file ") + c.error);
        EXPECT_FALSE(readDoorSys(c.path, drop, error));
        EXPECT_EQ(error, std::string("DOOR.SYS file ") + c.error);
    }
    // The baud rate, which tells a modem's caller from a fast one.
    const std::string path = writeFile(door32("1", "7", "10", "1"));
    ASSERT_TRUE(readDoor32(path, drop, error)) << error;
    EXPECT_EQ(drop.baud, 38400);
    unlink(path.c_str());
}

// DOOR.SYS: 52 lines; the port, the node, the minutes left and the graphics mode matter.
std::string doorSys(const char* port, const char* minutes, const std::string& graphics, const char* baud = "x") {
    std::string text;
    for (int line = 1; line <= 52; ++line) {
        text += line == 1    ? std::string(port)
                : line == 2  ? baud
                : line == 4  ? "2"
                : line == 19 ? minutes
                : line == 20 ? graphics
                             : "x";
        text += "\r\n";
    }
    return text;
}

TEST(DropFile, DoorSys) {
    struct Case {
        const char* name;
        std::string text;
        bool ok, ansi;
        Connection connection;
        const char* error;
        int baud = 0;
    };
    const Case cases[] = {
        {"local, ANSI", doorSys("COM0:", "20", "GR"), true, true, Connection::LOCAL, ""},
        {"the last port", doorSys("COM255:", "20", "GR"), true, true, Connection::SERIAL, ""},
        {"no port beyond it", doorSys("COM256:", "20", "GR"), false, false, {}, "line 1 (the port) is \"COM256:\""},
        {"a modem's rate", doorSys("COM1:", "20", "GR", "2400"), true, true, Connection::SERIAL, "", 2400},
        {"a rate with words after it", doorSys("COM1:", "20", "GR", "38400 locked"), true, true, Connection::SERIAL, "",
         38400},
        {"with a byte-order mark",
         "\xef\xbb\xbf" + doorSys("COM0:", "20", "GR"),
         false,
         false,
         {},
         "starts with a byte-order mark"},
        {"a NUL in a line", doorSys("COM0:", "20", std::string("G\0R", 3)), false, false, {}, "line 20 has a NUL byte"},
        {"serial, no graphics", doorSys("COM1:", "20", "NG"), true, false, Connection::SERIAL, ""},
        {"7-bit", doorSys("COM2:", "20", "7E"), true, false, Connection::SERIAL, ""},
        {"a port unknown", doorSys("LPT1:", "20", "GR"), false, false, {}, "line 1 (the port)"},
        {"graphics unknown", doorSys("COM0:", "20", "RIP"), false, false, {}, "line 20 (the graphics mode)"},
        {"minutes not a number", doorSys("COM0:", "lots", "GR"), false, false, {}, "line 19 (the minutes left)"},
        {"cut short", "COM0:\r\n38400\r\n8\r\n2\r\n", false, false, {}, "line 19 (the minutes left) is missing"},
    };
    for (const Case& c : cases) {
        const std::string path = writeFile(c.text);
        DropFile drop;
        std::string error;
        EXPECT_EQ(readDoorSys(path, drop, error), c.ok) << c.name << ": " << error;
        if (c.ok) {
            EXPECT_EQ(drop.ansi, c.ansi) << c.name;
            EXPECT_EQ(drop.connection, c.connection) << c.name;
            EXPECT_EQ(drop.minutesLeft, 20) << c.name;
            EXPECT_EQ(drop.node, 2) << c.name;
            EXPECT_EQ(drop.handle, -1) << c.name;
            EXPECT_EQ(drop.baud, c.baud) << c.name;
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        }
        unlink(path.c_str());
    }
}

}  // namespace
