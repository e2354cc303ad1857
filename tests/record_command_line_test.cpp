// record_command_line_test.cpp -- bbstro-record's command line: a bad one names the option
// and the rule and exits 2 before any output; numbers are decimal and each limit's edge is
// allowed; the help; the progress line on a terminal.
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_run.h"

namespace {

TEST(RecordCommandLine, BadCommandLinesNameTheOptionAndExit2) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {{"-o", "x.gif", "--frames", "0"}, "--frames"},
        {{"-o", "x.gif", "--frames", "-3"}, "--frames"},
        {{"-o", "x.gif", "--frames", "many"}, "--frames"},
        {{"-o", "x.gif", "--frames", "100001"}, "--frames"},
        {{"-o", "x.gif", "--frames"}, "--frames"},
        {{"-o", "x.gif", "--start", "0"}, "--start"},
        {{"-o", "x.gif", "--start", "99999", "--frames", "5"}, "--start"},
        {{"-o", "x.gif", "--scale", "0"}, "--scale"},
        {{"-o", "x.gif", "--scale", "26"}, "--scale"},
        {{"-o", "x.gif", "--scale", "6", "--aspect"}, "--scale"},
        {{"-o", "x.gif", "--format", "bmp"}, "--format"},
        {{"-o", "x.gif", "--colour"}, "--colour"},
        {{"--frames", "3"}, "--output"},
        {{"-o", "x.png", "--frames", "2"}, "--output"},
        {{"-o", "x.avi"}, "--output"},
        {{"-o", "-", "--format", "gif"}, "--format"},
        {{"-o", "show.gif", "--format", "png"}, "--format"},
        {{"-o", "show.GIF", "--format", "png"}, "--format"},
        {{"-o", "Frames.PNG", "--frames", "2"}, "--output"},
        {{"-o", "x.gif/"}, "x.gif/ is a directory"},
        {{"-o", ""}, "--output is empty"},
        {{"-o", "x.gif", "--frames", "5abc"}, "--frames 5abc: 5abc is not a whole number"},
        {{"-o", "x.gif", "--frames", "0x10"}, "0x10 is not a whole number"},
        {{"-o", "x.gif", "--start", "1e3"}, "--start 1e3: 1e3 is not a whole number"},
        {{"-o", "x.gif", "--scale", "+2"}, "--scale +2: +2 is not a whole number"},
        {{"-o", "x.gif", "--frames", " 5"}, "not a whole number"},
        {{"-o", "x.gif", "--frames", "99999999999999999999"}, "--frames"},
        {{"-o", "x.gif", "--start", "100000", "--frames", "2"}, "--start"},
        {{"-o", "x.ans", "--scale", "2"}, "--scale does not apply to ANSI art"},
        {{"-o", "x.ans", "--scale", "1"}, "--scale does not apply to ANSI art"},
        {{"-o", "x.gif", "--frames", ""}, "--frames :  is not a whole number"},
        {{"-o", "x.ans", "--frames", ""}, "--frames :  is not a whole number"},
        {{"-o", "x.ANS", "--aspect"}, "--aspect does not apply to ANSI art"},
        {{"-o", "-", "--format", "ans"}, "--format ans does not go to standard output"},
        {{"-o", "x.ans", "--format", "gif"}, "--format gif does not fit --output x.ans"},
        {{"-o", "art/", "--format", "ans"}, "art/ is a directory"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const ToolRun r = record(c.args, dir.path);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage: bbstro-record"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(dir.files().empty());
    const ToolRun help = record({"--help"}, dir.path);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--frames"), std::string::npos);
    // The formats that may go to standard output, and every format for --format.
    EXPECT_NE(help.out.find("- for standard output (raw or rgb)"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("gif, png, raw, rgb, ans, webp or mp4"), std::string::npos) << help.out;
    // A help nobody can read is a failure: a full disk, a closed standard output.
    for (const std::string& to : {std::string("/dev/full"), std::string(CLOSED)}) {
        const ToolRun lost = record({"--help"}, dir.path, to);
        EXPECT_EQ(lost.status, 1) << to;
        EXPECT_NE(lost.err.find("cannot write the help"), std::string::npos) << to << ": " << lost.err;
    }
}

// Numbers are decimal, and each limit's edge is inside it: such a run is not refused (it
// stops at its missing directory instead, once the command line has passed).
TEST(RecordCommandLine, NumbersAreDecimalAndEveryLimitsEdgeIsAllowed) {
    TempDir dir;
    const std::vector<std::string> edges[] = {
        {"--frames", "100000"},
        {"--start", "100000", "--frames", "1"},
        {"--start", "99999", "--frames", "2"},
        {"--frames", "000100000"},
        {"--scale", "25"},
        {"--scale", "5", "--aspect"},
    };
    for (std::vector<std::string> args : edges) {
        args.insert(args.end(), {"-o", "missing/x.gif"});
        const ToolRun r = record(args, dir.path);
        EXPECT_EQ(r.status, 1) << args[0] << " " << args[1] << ": " << r.err;
        EXPECT_NE(r.err.find("missing"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("usage:"), std::string::npos) << r.err;
    }
    // "010" is ten, not eight.
    const ToolRun r = record({"--frames", "010", "--start", "0118", "-o", "-"}, dir.path, dir.path + "/stream");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string raw = slurp(dir.path + "/stream");
    ASSERT_EQ(raw.size(), 10u * 64000);
    expectScaledFrame(reinterpret_cast<const uint8_t*>(raw.data()) + 9 * 64000, 1, 1, 127);
}

// With stderr on a terminal, a progress line: frames done, of how many, frames per second.
TEST(RecordCommandLine, ProgressLineOnATerminal) {
    TempDir dir;
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        const int out = open((dir.path + "/frames.raw").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        execl(BBSTRO_RECORD, BBSTRO_RECORD, "--frames", "40", "-o", "-", static_cast<char*>(nullptr));
        _exit(98);
    }
    const auto [status, seen] = readToTheEnd(pid, terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
    EXPECT_NE(seen.find("frame 40 of 40"), std::string::npos) << seen;
    EXPECT_NE(seen.find("frames/s"), std::string::npos) << seen;
}

}  // namespace
