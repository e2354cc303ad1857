// tables_test.cpp -- the height map, the light spot table and the light paths against
// the figures they are designed to give.
//
// Where the golden figures come from: each was worked out apart from this code, from the
// tile's drawing and the rules alone, by a plain transcription of each rule (a few lines of
// Python, each step as written: whole numbers, floor division, round to nearest) and, where
// it is short, by hand; the comment beside each says how. A figure that changes means the
// table changed, never that the figure should be re-read from the code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <numeric>
#include <set>

#include "tables/height_map.h"
#include "tables/light_paths.h"
#include "tables/light_table.h"

namespace {

long sum(const Surface& s) { return std::accumulate(s.begin(), s.end(), 0L); }

TEST(HeightMap, TileHasItsTwoLevels) {
    // Counted in the drawing: the full stops (10) and the X's (50) of its 32 rows.
    EXPECT_EQ(std::count(logoTile.begin(), logoTile.end(), 10), 526);
    EXPECT_EQ(std::count(logoTile.begin(), logoTile.end(), 50), 498);
    // A few rows read straight off the drawing (row 0 and row 28).
    EXPECT_EQ(logoTile[0 * 32 + 7], 10);
    EXPECT_EQ(logoTile[0 * 32 + 8], 50);
    EXPECT_EQ(logoTile[0 * 32 + 26], 10);
    EXPECT_EQ(std::count(logoTile.begin() + 28 * 32, logoTile.begin() + 29 * 32, 50), 1);
    EXPECT_EQ(logoTile[28 * 32 + 14], 50);
}

TEST(HeightMap, HeightsAfterTilingAndEachPass) {
    Surface tiled{}, once{}, twice{};
    tileHeightMap(tiled);
    once = tiled;
    smoothHeightMap(once);
    twice = once;
    smoothHeightMap(twice);
    Surface built{};
    buildHeightMap(built);
    EXPECT_EQ(built, twice);

    // By hand: a tile's heights sum to 526 * 245 + 498 * 205 = 230,960; rows 0-191 are 60
    // whole tiles and rows 192-199 ten copies of tile rows 0-7 (55,880 each), so
    // 60 * 230,960 + 10 * 55,880 = 14,416,400. The two passes: the transcription of the
    // pass, p = 320 .. 63,679 in order, h[p] = (h[p-1] + h[p+1] + 2 * h[p+320]) // 4 in place.
    EXPECT_EQ(sum(tiled), 14416400);
    EXPECT_EQ(sum(once), 14382344);
    EXPECT_EQ(sum(twice), 14350572);

    // (3, 1) and (4, 1) by hand: (245 + 205 + 2 * 245) / 4 = 235, then (235 + 205 + 2 * 205) / 4 = 212;
    // the others from the same transcription.
    struct Case {
        int x, y, tiled, once, twice;
    };
    const Case cases[] = {{0, 0, 245, 245, 245},     {8, 0, 205, 205, 205},    {3, 1, 245, 235, 230},
                          {4, 1, 205, 212, 215},     {0, 1, 245, 245, 244},    {319, 1, 245, 239, 236},
                          {319, 198, 245, 243, 243}, {0, 199, 245, 245, 245},  {319, 199, 245, 245, 245},
                          {160, 100, 245, 244, 243}, {100, 150, 205, 206, 207}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        const int p = c.y * 320 + c.x;
        EXPECT_EQ(tiled[p], c.tiled);
        EXPECT_EQ(once[p], c.once);
        EXPECT_EQ(twice[p], c.twice);
    }
    // Rows 192-199 repeat tile rows 0-7; rows 0 and 199 never change.
    for (int x = 0; x < 320; ++x) {
        EXPECT_EQ(tiled[192 * 320 + x], tiled[x]);
        EXPECT_EQ(twice[x], tiled[x]);
        EXPECT_EQ(twice[199 * 320 + x], tiled[199 * 320 + x]);
    }
}

TEST(HeightMap, FinishedMapSpansTheLevelsAndSlopes) {
    Surface h{};
    buildHeightMap(h);
    std::set<int> values(h.begin(), h.end());
    EXPECT_EQ(values.size(), 41u);
    EXPECT_EQ(*values.begin(), 205);
    EXPECT_EQ(*values.rbegin(), 245);
    int maxNx = 0, maxNy = 0;
    for (int y = 1; y <= 198; ++y)
        for (int x = 1; x <= 318; ++x) {
            maxNx = std::max(maxNx, std::abs(h[y * 320 + x + 1] - h[y * 320 + x - 1]));
            maxNy = std::max(maxNy, std::abs(h[(y + 1) * 320 + x] - h[(y - 1) * 320 + x]));
        }
    // From the transcription's finished map: 41 heights (205-245, each of them), steepest
    // neighbours 33 apart across and 40 down (at row 1: row 0, never smoothed, over row 2).
    EXPECT_EQ(maxNx, 33);
    EXPECT_EQ(maxNy, 40);
}

TEST(LightTable, EntriesCountsAndSum) {
    LightTable t{};
    t.gatherSlack = {1, 2, 3, 4};
    buildLightTable(t);
    struct Case {
        int row, column, value;
    };
    const Case cases[] = {{128, 128, 255}, {128, 127, 253}, {128, 129, 253}, {127, 128, 253}, {129, 128, 253},
                          {129, 129, 253}, {127, 127, 253}, {130, 130, 249}, {128, 28, 55},   {128, 228, 55},
                          {28, 128, 55},   {128, 1, 1},     {128, 255, 1},   {1, 128, 1},     {255, 128, 1},
                          {128, 0, 0},     {0, 128, 0},     {0, 0, 0},       {0, 255, 0},     {255, 0, 0},
                          {255, 255, 0},   {250, 165, 1},   {12, 75, 0},     {153, 252, 3},   {208, 226, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.row << ", " << c.column << ")");
        EXPECT_EQ(t.entry[c.row * 256 + c.column], c.value);
    }
    // The transcription of the rule over all 65,536 entries: d = round(sqrt(dx^2 + dy^2)),
    // entry 255 - 2d when d <= 127, else 0. The value counts by hand: 255 at the centre
    // alone, 253 at the eight points within distance 1.5; non-zero exactly where
    // dx^2 + dy^2 <= 16,256 (127.5^2 = 16,256.25): the 51,101 whole points of that disc.
    long total = 0;
    std::map<int, int> count;
    for (uint8_t v : t.entry) {
        total += v;
        ++count[v];
    }
    EXPECT_EQ(total, 4342947);
    EXPECT_EQ(65536 - count[0], 51101);
    EXPECT_EQ(count[0], 14435);
    EXPECT_EQ(count[255], 1);
    EXPECT_EQ(count[253], 8);
    EXPECT_EQ(count[1], 832);
    EXPECT_EQ(count.size(), 129u);  // 0 and all 128 odd values 1..255
    for (const auto& [value, n] : count) EXPECT_TRUE(value == 0 || value % 2 == 1) << value;
    int row255 = 0, col255 = 0;
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(t.entry[i], 0);        // row 0
        EXPECT_EQ(t.entry[i * 256], 0);  // column 0
        row255 += t.entry[255 * 256 + i] != 0;
        col255 += t.entry[i * 256 + 255] != 0;
        if (i >= 117 && i <= 139) {
            EXPECT_EQ(t.entry[255 * 256 + i], 1);
        }
    }
    EXPECT_EQ(row255, 23);
    EXPECT_EQ(col255, 23);
    for (int r = 1; r < 256; ++r)
        for (int c = 1; c < 256; ++c) {
            ASSERT_EQ(t.entry[r * 256 + c], t.entry[c * 256 + r]);
            ASSERT_EQ(t.entry[r * 256 + c], t.entry[r * 256 + (256 - c)]);
        }
    EXPECT_EQ(t.gatherSlack, (std::array<uint8_t, 4>{}));
}

TEST(LightPaths, TableRowsAndRelations) {
    LightPath p1{}, p2{};
    buildLightPaths(p1, p2);
    struct Case {
        int i;
        LightPoint first, second;
    };
    const Case cases[] = {{0, {160, 150}, {160, 150}},  {1, {161, 150}, {158, 150}},  {3, {166, 150}, {153, 150}},
                          {30, {215, 143}, {105, 143}}, {45, {238, 135}, {81, 135}},  {85, {270, 104}, {50, 104}},
                          {90, {270, 100}, {50, 100}},  {95, {270, 95}, {50, 95}},    {150, {215, 56}, {105, 56}},
                          {180, {160, 50}, {160, 50}},  {270, {50, 100}, {270, 100}}, {357, {153, 150}, {166, 150}},
                          {359, {158, 150}, {161, 150}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.i);
        EXPECT_EQ(p1[c.i], c.first);
        EXPECT_EQ(p2[c.i], c.second);
    }
    std::vector<int> sum320;
    int xLower = 0, yLower = 0;
    for (int i = 0; i < 360; ++i) {
        EXPECT_EQ(p2[i], p1[(360 - i) % 360]);
        EXPECT_EQ(p1[i].y, p2[i].y);
        const int sumX = p1[i].x + p2[i].x;
        EXPECT_TRUE(sumX == 319 || sumX == 320) << i;
        if (sumX == 320) sum320.push_back(i);
        for (const LightPoint& q : {p1[i], p2[i]}) {
            EXPECT_GE(q.x, 50);
            EXPECT_LE(q.x, 270);
            EXPECT_GE(q.y, 50);
            EXPECT_LE(q.y, 150);
        }
        const double t = i * std::numbers::pi / 180;
        const int directX = static_cast<int>(std::lround(160 + 110 * std::sin(t)));
        const int directY = static_cast<int>(std::lround(100 + 50 * std::cos(t)));
        EXPECT_LE(p1[i].x, directX);
        EXPECT_LE(p1[i].y, directY);
        EXPECT_GE(p1[i].x, directX - 1);
        EXPECT_GE(p1[i].y, directY - 1);
        xLower += p1[i].x < directX;
        yLower += p1[i].y < directY;
    }
    std::vector<int> expected = {0, 30};
    for (int i = 85; i <= 95; ++i) expected.push_back(i);
    expected.insert(expected.end(), {150, 180, 210});
    for (int i = 265; i <= 275; ++i) expected.push_back(i);
    expected.push_back(330);
    // By hand: x1 + x2 is 320 only where s * 110 is a multiple of 128 (s = 0, +-64, +-128,
    // with s = round(128 sin i)), at these 28 indices; otherwise the two floors lose one.
    // The 166 entries below the directly rounded ellipse: the transcription of the rule.
    EXPECT_EQ(sum320, expected);
    EXPECT_EQ(sum320.size(), 28u);
    EXPECT_EQ(xLower, 166);
    EXPECT_EQ(yLower, 166);
    for (int i = 85; i <= 95; ++i) EXPECT_EQ(p1[i].x, 270);
    for (int i = 86; i <= 95; ++i) EXPECT_LE(p1[i].y, p1[i - 1].y);
}

}  // namespace
