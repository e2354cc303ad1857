// record_progress_test.cpp -- bbstro-record's progress line: its text, its rewriting in
// place, and the program on a terminal (the line), on a pipe and with --quiet (nothing).
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/record/progress.h"
#include "record_run.h"

namespace {

TEST(RecordProgress, TextOfEachStage) {
    struct Case {
        long done, count;
        double seconds;
        bool finished;
        const char* text;
    } cases[] = {
        {1, 1920, 0.0, false, "frame 1 of 1920 (0%)"},  // no time taken yet: no pace, no time left
        {812, 1920, 12.6875, false, "frame 812 of 1920 (42%), 64 frames/s, 17 s left"},
        {1919, 1920, 30.0, false, "frame 1919 of 1920 (99%), 64 frames/s, 0 s left"},  // 100% only when done
        {100, 20000, 10.0, false, "frame 100 of 20000 (0%), 10 frames/s, 33 min 10 s left"},
        {10, 100000, 1.0, false, "frame 10 of 100000 (0%), 10 frames/s, 2 h 46 min left"},
        {1920, 1920, 185.0, true, "frame 1920 of 1920 (100%), 10 frames/s, done in 3 min 05 s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progressText(c.done, c.count, c.seconds, c.finished), c.text) << c.done << " of " << c.count;
}

TEST(RecordProgress, ALineRewrittenInPlaceLeavesNothingOfTheOldOne) {
    EXPECT_EQ(overwrite("", "frame 1"), "\rframe 1");
    EXPECT_EQ(overwrite("frame 1", "frame 2"), "\rframe 2");
    EXPECT_EQ(overwrite("frame 9, 1 min 05 s left", "frame 10, 59 s left"), "\rframe 10, 59 s left     \b\b\b\b\b");
}

// Fitted to a narrow terminal the pace goes first, then the program's name; the last column
// stays free, so that no terminal wraps the line (and a carriage return still reaches its
// start).
TEST(RecordProgress, ALineFittedToTheTerminalsWidth) {
    const std::string line = "bbstro-record: frame 812 of 1920 (42%), 64 frames/s, 17 s left";  // 62 characters
    struct Case {
        int columns;
        const char* text;
    } cases[] = {
        {0, "bbstro-record: frame 812 of 1920 (42%), 64 frames/s, 17 s left"},  // width not known
        {200, "bbstro-record: frame 812 of 1920 (42%), 64 frames/s, 17 s left"},
        {63, "bbstro-record: frame 812 of 1920 (42%), 64 frames/s, 17 s left"},
        {62, "bbstro-record: frame 812 of 1920 (42%), 17 s left"},
        {50, "bbstro-record: frame 812 of 1920 (42%), 17 s left"},
        {49, "frame 812 of 1920 (42%), 17 s left"},
        {35, "frame 812 of 1920 (42%), 17 s left"},
        {34, "frame 812 of 1920 (42%), 17 s lef"},
        {1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(fitted(line, c.columns), c.text) << c.columns << " columns";
    EXPECT_EQ(fitted("bbstro-record: frame 1 of 9 (0%)", 20), "frame 1 of 9 (0%)");  // no pace yet
}

// What bbstro-record wrote on a terminal (stdin and stderr on it, stdout /dev/null) until
// it ended: its exit status and the bytes. `fileSizeLimit` (bytes, 0: none) makes writes
// past it fail, as on a full disk.
TerminalRun onATerminal(const std::string& dir, const std::vector<std::string>& args, long fileSizeLimit = 0,
                        unsigned short columns = 80) {
    int terminal = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(99);
        if (fileSizeLimit) {
            const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        const int out = open("/dev/null", O_WRONLY);
        dup2(out, 1);
        std::vector<char*> argv = {const_cast<char*>(BBSTRO_RECORD)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(BBSTRO_RECORD, argv.data());
        _exit(98);
    }
    return readToTheEnd(pid, terminal);
}

// A WebP of 150 frames takes a few seconds: the line is rewritten in place, frame by
// frame, with the percentage and the time left, and ended with one newline.
TEST(RecordProgress, OnATerminalTheLineIsRewrittenAndEndedOnce) {
    TempDir dir;
    const TerminalRun run = onATerminal(dir.path, {"--frames", "150", "-o", "show.webp"});
    const std::string& seen = run.seen;
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << seen;
    EXPECT_EQ(slurp(dir.path + "/show.webp").substr(8, 4), "WEBP");
    ASSERT_EQ(seen.rfind("\rbbstro-record: frame 1 of 150 (0%)", 0), 0u) << seen;
    EXPECT_NE(seen.find(" left"), std::string::npos) << seen;
    EXPECT_NE(seen.find("frame 150 of 150 (100%), completing the file"), std::string::npos) << seen;
    // The terminal turns the one newline into CR LF; nothing comes after it.
    EXPECT_EQ(seen.find('\n'), seen.size() - 1) << seen;
    const auto last = seen.rfind('\r', seen.size() - 3);
    const std::string finalLine = seen.substr(last + 1);
    EXPECT_EQ(finalLine.rfind("bbstro-record: frame 150 of 150 (100%), ", 0), 0u) << finalLine;
    EXPECT_NE(finalLine.find(" frames/s, done in "), std::string::npos) << finalLine;
    // Each update begins with a carriage return, and the frames counted only go up.
    long before = 0;
    int updates = 0;
    for (size_t at = seen.find("\rbbstro-record: frame "); at != std::string::npos;
         at = seen.find("\rbbstro-record: frame ", at + 1), ++updates) {
        const long done = std::stol(seen.substr(at + 22));
        EXPECT_GE(done, before) << seen;
        before = done;
    }
    EXPECT_GE(updates, 3) << seen;
    EXPECT_EQ(before, 150);
}

// On a terminal 40 columns wide every update fits in 39.
TEST(RecordProgress, OnANarrowTerminalEveryUpdateFits) {
    TempDir dir;
    const TerminalRun run = onATerminal(dir.path, {"--frames", "90", "-o", "show.webp"}, 0, 40);
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.seen;
    int updates = 0;
    for (size_t at = run.seen.find('\r'); at != std::string::npos; ++updates) {
        const size_t next = run.seen.find('\r', at + 1);
        std::string update = run.seen.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        update.erase(update.find_last_not_of(" \b\n") + 1);  // the old line's blanks, the backspaces, the end
        EXPECT_LE(update.size(), 39u) << update;
        at = next;
    }
    EXPECT_GE(updates, 3) << run.seen;
    EXPECT_NE(run.seen.find("frame 90 of 90 (100%), done in "), std::string::npos) << run.seen;
}

// A failure half way ends the progress line first: the message stands on a line of its own.
TEST(RecordProgress, AFailureHalfWayEndsTheLineBeforeItsMessage) {
    TempDir dir;
    const TerminalRun run = onATerminal(dir.path, {"--frames", "200", "-o", "show.gif"}, 400000);  // some 20 frames
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.seen;
    const auto message = run.seen.find("bbstro-record: cannot write show.gif");
    ASSERT_NE(message, std::string::npos) << run.seen;
    EXPECT_EQ(run.seen.substr(message - 2, 2), "\r\n") << run.seen;
    EXPECT_EQ(run.seen.rfind("\rbbstro-record: frame 1 of 200 (0%)", 0), 0u) << run.seen;
    EXPECT_EQ(dir.files(), std::vector<std::string>{});  // and no partial file
}

// With --start far in, the time left is the written frames' pace, not the run up to them:
// 20,000 frames of the show (a second or so) pass before the first is written, and the
// first line after it
// goes at the pace of the frames written.
TEST(RecordProgress, TheRunUpToStartIsNotPartOfThePace) {
    TempDir dir;
    const TerminalRun run = onATerminal(dir.path, {"--start", "20001", "--frames", "60", "-o", "show.webp"});
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.seen;
    const auto pace = run.seen.find(" frames/s, ");
    ASSERT_NE(pace, std::string::npos) << run.seen;
    const auto begin = run.seen.rfind(", ", pace - 1) + 2;
    EXPECT_GE(std::stol(run.seen.substr(begin)), 10) << run.seen;  // the WebP's own pace: some 60 frames/s
}

// --quiet on a terminal: nothing but what goes wrong.
TEST(RecordProgress, QuietOnATerminalSaysNothing) {
    TempDir dir;
    TerminalRun run = onATerminal(dir.path, {"--quiet", "--frames", "40", "-o", "show.webp"});
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.seen;
    EXPECT_EQ(run.seen, "");
    run = onATerminal(dir.path, {"--quiet", "--frames", "40", "-o", "no/such/dir/show.webp"});
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.seen;
    EXPECT_EQ(run.seen.rfind("bbstro-record: ", 0), 0u) << run.seen;
    EXPECT_EQ(run.seen.find("frame"), std::string::npos) << run.seen;
}

// Standard error on a pipe (a script, a log): not a byte of progress.
TEST(RecordProgress, OnAPipeNothing) {
    TempDir dir;
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path.c_str()) != 0) _exit(99);
        dup2(pipeEnds[1], 2);
        close(pipeEnds[0]);
        execl(BBSTRO_RECORD, BBSTRO_RECORD, "--frames", "60", "-o", "show.webp", static_cast<char*>(nullptr));
        _exit(98);
    }
    close(pipeEnds[1]);
    const TerminalRun run = readToTheEnd(pid, pipeEnds[0]);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.seen;
    EXPECT_EQ(run.seen, "");
    EXPECT_EQ(slurp(dir.path + "/show.webp").substr(8, 4), "WEBP");
}

}  // namespace
