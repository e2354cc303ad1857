// record_formats_test.cpp -- bbstro-record's choice of format and of the frames it writes
// when the command line leaves them out.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "record_run.h"

namespace {

using recordrun::record;
using recordrun::Scratch;
using recordrun::slurp;

// ANSI art without --start is frame 30 (the lights apart over the first page), not frame 1.
TEST(RecordFormats, AnsiArtWithoutStartIsFrameThirty) {
    Scratch dir;
    setenv("SOURCE_DATE_EPOCH", "1000000000", 1);  // the SAUCE date, the same in each file
    ASSERT_EQ(record({"-o", "default.ans"}, dir.path).status, 0);
    ASSERT_EQ(record({"--start", "30", "-o", "thirty.ans"}, dir.path).status, 0);
    ASSERT_EQ(record({"--start", "1", "-o", "one.ans"}, dir.path).status, 0);
    ASSERT_EQ(record({"--frames", "3", "--format", "ans", "-o", "three"}, dir.path).status, 0);
    ASSERT_EQ(record({"--start", "30", "--frames", "3", "--format", "ans", "-o", "three30"}, dir.path).status, 0);
    unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_EQ(slurp(dir / "default.ans"), slurp(dir / "thirty.ans"));
    EXPECT_NE(slurp(dir / "default.ans"), slurp(dir / "one.ans"));
    EXPECT_EQ(slurp(dir / "three"), slurp(dir / "three30"));
}

}  // namespace
