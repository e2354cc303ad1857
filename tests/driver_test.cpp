// driver_test.cpp -- the show's control flow on the recording platform: start-up order,
// the rhythm of frames and pages, the key test, the exit sequence and whole frames.
#include <gtest/gtest.h>

#include <algorithm>

#include "driver/driver.h"
#include "platform/null/null_platform.h"
#include "reference/reference_show.h"
#include "render/shade.h"
#include "tables/height_map.h"
#include "tables/light_paths.h"
#include "tables/light_table.h"
#include "text/pages.h"

namespace {

struct Seen {
    int frameCounter;
    int pathIndex;
};

// Runs the show until a keystroke arrives after `frames` frames; records each frame.
std::vector<Seen> runFrames(int frames, std::function<void(int)> perFrame = {}) {
    fake::reset();
    fake::platform.keyArrivesAfterFrame = frames;
    std::vector<Seen> seen;
    fake::platform.onShow = [&] {
        seen.push_back({show.frameCounter, show.pathIndex});
        if (perFrame) perFrame(fake::platform.framesShown);
    };
    EXPECT_EQ(fake::runToExit(), 1);
    return seen;
}

TEST(Driver, StartUpOrderThenFramesThenExitSequence) {
    runFrames(2);
    const auto& calls = fake::platform.calls;
    const std::vector<std::string> expected = {"setVideoMode 19",
                                               "loadPalette",
                                               "setPaletteEntry 254 16 16 16",
                                               "setPaletteEntry 255 63 63 63",
                                               "showScreen",
                                               "showScreen",
                                               "readKey",
                                               "setVideoMode 3",
                                               "printDollarString",
                                               "exitProgram 1"};
    EXPECT_EQ(calls, expected);
    // Every table is complete before the first frame.
    Surface h{};
    buildHeightMap(h);
    EXPECT_EQ(heightMap, h);
    LightTable t{};
    buildLightTable(t);
    EXPECT_EQ(lightTable.entry, t.entry);
    LightPath p1{}, p2{};
    buildLightPaths(p1, p2);
    EXPECT_EQ(lightPath1, p1);
    EXPECT_EQ(lightPath2, p2);
    for (int c = 0; c < 256; ++c) EXPECT_EQ(glyphTable[c * 64 + 7 * 8 + 7], (romFont8x8()[c * 8 + 7]) & 1);
}

TEST(Driver, RhythmOfCounterLightsAndPages) {
    const auto seen = runFrames(400);
    ASSERT_EQ(seen.size(), 400u);
    for (int n = 1; n <= 400; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(seen[n - 1].frameCounter, n % 256);
        EXPECT_EQ(seen[n - 1].pathIndex, 3 * (n - 1) % 360);
    }
    EXPECT_EQ(seen[0].frameCounter, 1);
    EXPECT_EQ(seen[0].pathIndex, 0);
    EXPECT_EQ(seen[119].pathIndex, 357);
    EXPECT_EQ(seen[120].pathIndex, 0);  // frames 1 and 121 share their lights
    EXPECT_EQ(seen[255].frameCounter, 0);
    // The key ends the loop before pathIndex advances.
    EXPECT_EQ(show.pathIndex, 3 * 399 % 360);
}

// The frames the driver presents are the frames the plain routines compose from the
// tables: relief, page and the one-row shift together. The page changes at 64 and 128.
TEST(Driver, PresentedFramesMatchTheYardstick) {
    const std::vector<int> check = {1, 2, 63, 64, 120, 121, 127, 128, 256, 320};
    Surface expected, work;
    std::vector<int> checked;
    runFrames(320, [&](int n) {
        if (std::find(check.begin(), check.end(), n) == check.end()) return;
        reference::screenOfFrame(expected, work, n);
        EXPECT_EQ(screen, expected) << "frame " << n;
        checked.push_back(n);
    });
    EXPECT_EQ(checked, check);
}

TEST(Driver, PageChoiceFollowsBitSix) {
    Surface withA, withB, blank, work;
    std::vector<char> pages;
    runFrames(330, [&](int) {
        // Which page is on screen: redraw the frame's relief with each page and compare.
        shadeFrame(work, heightMap, lightTable, lightPath1[show.pathIndex], lightPath2[show.pathIndex]);
        blank = work;
        drawPage(work, glyphTable, pageA);
        withA = work;
        work = blank;
        drawPage(work, glyphTable, pageB);
        withB = work;
        const bool a = std::equal(screen.begin() + 320, screen.begin() + 199 * 320, withA.begin() + 640);
        const bool b = std::equal(screen.begin() + 320, screen.begin() + 199 * 320, withB.begin() + 640);
        pages.push_back(a && !b ? 'A' : b && !a ? 'B' : '?');
    });
    const std::pair<int, char> expect[] = {{1, 'A'},   {63, 'A'},  {64, 'B'},  {127, 'B'}, {128, 'A'}, {191, 'A'},
                                           {192, 'B'}, {255, 'B'}, {256, 'A'}, {319, 'A'}, {320, 'B'}};
    for (const auto& [n, page] : expect) EXPECT_EQ(pages[n - 1], page) << "frame " << n;
    EXPECT_EQ(std::count(pages.begin(), pages.begin() + 63, 'A'), 63);
    EXPECT_EQ(std::count(pages.begin(), pages.end(), '?'), 0);
}

TEST(Driver, ScreenEdgeRowsStayBlack) {
    runFrames(130, [](int) {
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(screen[x], 0);
            ASSERT_EQ(screen[199 * 320 + x], 0);
        }
    });
}

TEST(Driver, AKeyWaitingAtTheStartGivesExactlyOneFrame) {
    fake::reset();
    fake::platform.keysWaiting = 1;
    EXPECT_EQ(fake::runToExit(), 1);
    EXPECT_EQ(fake::platform.framesShown, 1);
    EXPECT_EQ(fake::platform.keysWaiting, 0);
    EXPECT_EQ(show.pathIndex, 0);
}

TEST(Driver, TwoKeysWaitingLeaveOneInTheBuffer) {
    fake::reset();
    fake::platform.keysWaiting = 2;
    EXPECT_EQ(fake::runToExit(), 1);
    EXPECT_EQ(fake::platform.framesShown, 1);
    EXPECT_EQ(fake::platform.keysWaiting, 1);
    EXPECT_EQ(std::count(fake::platform.calls.begin(), fake::platform.calls.end(), "readKey"), 1);
}

}  // namespace
