// record_webp_mp4_test.cpp -- bbstro-record's choice of frames when the command line leaves
// them out; the WebP's and the video's refusals and failures (their frames are decoded by
// tests/e2e/webp_video_test.py).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "record_run.h"

namespace {

// ANSI art without --start is frame 30 (the lights apart over the first page), not frame 1.
TEST(RecordFormats, AnsiArtWithoutStartIsFrameThirty) {
    TempDir dir;
    setenv("SOURCE_DATE_EPOCH", "1000000000", 1);  // the SAUCE date, the same in each file
    ASSERT_EQ(record({"-o", "default.ans"}, dir.path).status, 0);
    ASSERT_EQ(record({"--start", "30", "-o", "thirty.ans"}, dir.path).status, 0);
    ASSERT_EQ(record({"--start", "1", "-o", "one.ans"}, dir.path).status, 0);
    ASSERT_EQ(record({"--frames", "3", "--format", "ans", "-o", "three"}, dir.path).status, 0);
    ASSERT_EQ(record({"--start", "30", "--frames", "3", "--format", "ans", "-o", "three30"}, dir.path).status, 0);
    unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_EQ(slurp(dir.path + "/default.ans"), slurp(dir.path + "/thirty.ans"));
    EXPECT_NE(slurp(dir.path + "/default.ans"), slurp(dir.path + "/one.ans"));
    EXPECT_EQ(slurp(dir.path + "/three"), slurp(dir.path + "/three30"));
}

// The WebP is chosen by name or by --format, goes to files only, and a failed write leaves
// what was there.
TEST(RecordWebp, ChosenByNameRefusedWhereItCannotGoAndAFailureLosesNothing) {
    TempDir dir;
    const auto shortRun = [&](std::vector<std::string> args, long limit = 0) {
        args.insert(args.begin(), {"--frames", "2"});
        return record(args, dir.path, "", limit);
    };
    auto r = shortRun({"-o", "show.WEBP"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(dir.path + "/show.WEBP").substr(8, 4), "WEBP");
    struct Refusal {
        std::vector<std::string> args;
        const char* says;
    } refusals[] = {
        {{"--format", "webp", "-o", "-"}, "--format webp does not go to standard output (-o -): only raw and rgb do"},
        {{"--format", "gif", "-o", "x.webp"}, "--format gif does not fit --output x.webp, a .webp name"},
        {{"--format", "webp", "-o", "frames/"}, "only --format png writes into a directory"},
    };
    for (const Refusal& c : refusals) {
        r = shortRun(c.args);
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    {
        std::ofstream old(dir.path + "/full.webp");
        old << "what was there";
    }
    r = shortRun({"-o", "full.webp"}, 20000);  // the file is some 30 KB: the disk is full before
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write full.webp: File too large"), std::string::npos) << r.err;
    EXPECT_EQ(slurp(dir.path + "/full.webp"), "what was there");
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"full.webp", "show.WEBP"}));
}

// The video: refused before any frame where it cannot be made or cannot go, and a failed
// write leaves what was there and no temporary.
TEST(RecordVideo, RefusedBeforeAnyFrameAndAFailureLosesNothing) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir.path + "/pipe").c_str(), 0600), 0);
    struct Refusal {
        std::vector<std::string> args;
        int status;
        const char* says;
    } refusals[] = {
        {{"--format", "mp4", "-o", "-"}, 2, "--format mp4 does not go to standard output (-o -): only raw and rgb do"},
        {{"--format", "mp4", "--scale", "24", "-o", "huge.mp4"},
         2,
         "--format mp4 --scale 24: 7680x4800 pixels are 144000 macroblocks; an H.264 frame holds at most 139264"},
        {{"--format", "mp4", "--scale", "5", "--aspect", "-o", "tall.mp4"},
         2,
         "--format mp4 --scale 5 --aspect: 8000x6000 pixels are 187500 macroblocks"},
        {{"--format", "webp", "-o", "x.mp4"}, 2, "--format webp does not fit --output x.mp4, a .mp4 name"},
        {{"--format", "mp4", "-o", "pipe"}, 1, "cannot write an MP4 into pipe: its index goes first"},
    };
    for (const Refusal& c : refusals) {
        const auto r = record(c.args, dir.path);
        EXPECT_EQ(r.status, c.status) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // Made: at the edge, the largest upscales H.264 takes (7360x4600, 6400x4800); and into a
    // folder whose name holds a colon (the muxer reads the file back by name to move its index).
    ASSERT_EQ(mkdir((dir.path + "/clips:1").c_str(), 0755), 0);
    for (const auto& args : {std::vector<std::string>{"--frames", "1", "--scale", "23", "-o", "edge.mp4"},
                             std::vector<std::string>{"--frames", "1", "--scale", "4", "--aspect", "-o", "edge.mp4"},
                             std::vector<std::string>{"--frames", "2", "-o", "clips:1/show.mp4"}}) {
        const auto r = record(args, dir.path);
        const std::string made = dir.path + "/" + args.back();
        EXPECT_EQ(r.status, 0) << args.back() << ": " << r.err;
        const std::string bytes = slurp(made);
        EXPECT_EQ(bytes.substr(0, 8).substr(std::min<size_t>(4, bytes.size())), "ftyp") << args.back();
        unlink(made.c_str());
    }
    rmdir((dir.path + "/clips:1").c_str());
    {
        std::ofstream old(dir.path + "/full.mp4");
        old << "what was there";
    }
    const auto r = record({"--frames", "30", "-o", "full.mp4"}, dir.path, "", 20000);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write full.mp4: File too large"), std::string::npos) << r.err;
    EXPECT_EQ(slurp(dir.path + "/full.mp4"), "what was there");
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"full.mp4", "pipe"}));
}

}  // namespace
