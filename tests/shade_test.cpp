// shade_test.cpp -- the bump shader: the designed pixels and lookups, and every routine
// byte for byte against the plain per-pixel yardstick.
#include <gtest/gtest.h>

#include <random>

#include "reference/reference_show.h"
#include "render/shade.h"
#include "tables/height_map.h"
#include "tables/light_paths.h"
#include "tables/light_table.h"

namespace {

struct Tables {
    LightTable light{};
    LightPath p1{}, p2{};
    Surface relief{};
    Tables() {
        buildLightTable(light);
        buildLightPaths(p1, p2);
        buildHeightMap(relief);
    }
};
const Tables& tables() {
    static const Tables t;
    return t;
}

Surface flatMap(uint8_t height = 200) {
    Surface s;
    s.fill(height);
    return s;
}

using ShadeFn = void (*)(Surface&, const Surface&, const LightTable&, LightPoint, LightPoint);
struct Routine {
    const char* name;
    ShadeFn fn;
    bool available;
};
std::vector<Routine> routines() {
    return {{"shadeFrame", shadeFrame, true},
            {"portable", shadeFramePortable, true},
            {"avx2", shadeFrameAvx2, shaderHasAvx2()}};
}

int pixel(const Surface& s, int x, int y) { return s[y * 320 + x]; }

TEST(Shade, FlatMapSpots) {
    const auto& t = tables();
    const Surface flat = flatMap();
    Surface out;
    shadeFrame(out, flat, t.light, {50, 100}, {270, 100});
    EXPECT_EQ(pixel(out, 50, 101), 240);
    EXPECT_EQ(pixel(out, 58, 101), 224);
    EXPECT_EQ(pixel(out, 270, 101), 15);

    // Both lights at (160, 150): the diagonal 17*level, and 253 where both are at 15.
    shadeFrame(out, flat, t.light, {160, 150}, {160, 150});
    for (int r = 1; r <= 198; ++r)
        for (int c = 1; c <= 318; ++c) {
            const int v = pixel(out, c, r);
            const double d = std::hypot(c - 160, (r - 1) - 150);
            if (std::lround(d) <= 7) {
                ASSERT_EQ(v, 253) << c << "," << r;
            } else {
                ASSERT_EQ(v % 17, 0) << c << "," << r;
            }
            // Level against rounded distance: 15 - floor(d/8) to 119, then 0.
            const long rd = std::lround(d);
            const int level = rd <= 119 ? 15 - static_cast<int>(rd / 8) : 0;
            if (rd > 7) {
                ASSERT_EQ(v, 17 * level) << c << "," << r;
            }
        }
}

TEST(Shade, LookupsOfTheDesignedOffsets) {
    const auto& t = tables();
    struct Case {
        int rx, ry, nx, ny, brightness;
    };
    const Case cases[] = {
        {40, 0, 20, 0, 215},  {40, 0, -20, 0, 135}, {40, 0, 0, 0, 175},      {0, 40, 0, 20, 215},
        {0, 40, 0, -20, 135}, {128, 0, 0, 0, 0},    {127, 0, 0, 0, 1},       {129, 0, 0, 0, 9},
        {128, 128, 0, 0, 0},  {90, 90, 0, 0, 1},    {128, 0, -40, 0, 79},    {128, 0, 40, 0, 79},
        {129, 0, -40, 0, 9},  {0, 128, 0, -40, 79}, {128, 128, -40, -40, 7}, {0, 129, 0, -40, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rx " << c.rx << " ry " << c.ry << " nx " << c.nx << " ny " << c.ny);
        EXPECT_EQ(reference::lightBrightness(t.light, c.nx, c.ny, c.rx, c.ry), c.brightness);
    }
    // The wrapped indices themselves.
    auto index = [](int a, int b) { return ((128 - b) * 256 + (128 - a)) & 0xFFFF; };
    EXPECT_EQ(index(168, 0), 32728);
    EXPECT_EQ(index(0, 168), 55424);
    EXPECT_EQ(index(168, 168), 55256);
    EXPECT_EQ(t.light.entry[32728], 79);
    EXPECT_EQ(t.light.entry[55424], 79);
    EXPECT_EQ(t.light.entry[55256], 7);
}

// A height map that puts the pixel at (c, r) at the given slope, lit by a light placed
// at the given offset, through the shipped shader rather than the yardstick's helper.
TEST(Shade, ShippedShaderWrapsAndCaps) {
    const auto& t = tables();
    Surface h = flatMap(100);
    const int c = 160, r = 100;
    h[r * 320 + c - 1] = 120;  // nx = 80 - 120 = -40
    h[r * 320 + c + 1] = 80;
    Surface out;
    // First light 128 columns to the left: rx = 128, a = 168, brightness 79, level 4.
    shadeFrame(out, h, t.light, {static_cast<int16_t>(c - 128), static_cast<int16_t>(r - 1)}, {0, 0});
    EXPECT_EQ(pixel(out, c, r), 0x40);
    shadeFrame(out, h, t.light, {static_cast<int16_t>(c - 129), static_cast<int16_t>(r - 1)}, {0, 0});
    EXPECT_EQ(pixel(out, c, r), 0);

    // The cap: first light at level 15 with the second at 12..15.
    const Surface flat = flatMap();
    // Offset 0 gives 255 (level 15); offset d on the row gives 255 - 2d.
    const struct {
        int offset, expected;
    } caps[] = {{0, 253}, {10, 253}, {20, 253}, {24, 252}};  // second light at level 15, 14, 13, 12
    for (const auto& k : caps) {
        SCOPED_TRACE(k.offset);
        shadeFrame(out, flat, t.light, {160, 99}, {static_cast<int16_t>(160 - k.offset), 99});
        EXPECT_EQ(pixel(out, 160, 100), k.expected);
    }
}

void expectSameAsYardstick(const Surface& heights, const char* what) {
    const auto& t = tables();
    Surface expected, got;
    for (const Routine& routine : routines()) {
        if (!routine.available) continue;
        for (int i = 0; i < 360; i += 3) {
            expected.fill(0x5A);
            got.fill(0xA5);  // an old value that must not survive
            reference::shadeFrame(expected, heights, t.light, t.p1[i], t.p2[i]);
            routine.fn(got, heights, t.light, t.p1[i], t.p2[i]);
            ASSERT_EQ(got, expected) << routine.name << " on " << what << " at pathIndex " << i;
        }
    }
}

TEST(Shade, EveryRoutineMatchesTheYardstickOnTheRelief) { expectSameAsYardstick(tables().relief, "the relief"); }

TEST(Shade, EveryRoutineMatchesTheYardstickOnAFlatMap) { expectSameAsYardstick(flatMap(), "a flat map"); }

TEST(Shade, EveryRoutineMatchesTheYardstickOnRandomMaps) {
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> height(0, 255);
    Surface h;
    for (int k = 0; k < 3; ++k) {
        for (auto& v : h) v = static_cast<uint8_t>(height(random));
        expectSameAsYardstick(h, "a random map");
    }
    // Lights anywhere on the picture, not only on the ellipse, including the corners.
    const auto& t = tables();
    std::uniform_int_distribution<int> px(0, 319), py(0, 199);
    Surface expected, got;
    for (int k = 0; k < 200; ++k) {
        const LightPoint a{static_cast<int16_t>(px(random)), static_cast<int16_t>(py(random))};
        const LightPoint b{static_cast<int16_t>(px(random)), static_cast<int16_t>(py(random))};
        reference::shadeFrame(expected, h, t.light, a, b);
        for (const Routine& routine : routines()) {
            if (!routine.available) continue;
            routine.fn(got, h, t.light, a, b);
            ASSERT_EQ(got, expected) << routine.name << " lights " << a.x << "," << a.y << " " << b.x << "," << b.y;
        }
    }
}

TEST(Shade, BorderIsBlackAndNoTextColourAppears) {
    const auto& t = tables();
    Surface out;
    for (const Routine& routine : routines()) {
        if (!routine.available) continue;
        for (int i = 0; i < 360; i += 3) {
            out.fill(255);
            routine.fn(out, t.relief, t.light, t.p1[i], t.p2[i]);
            for (int x = 0; x < 320; ++x) ASSERT_EQ(out[x] | out[199 * 320 + x], 0) << routine.name;
            for (int y = 0; y < 200; ++y) ASSERT_EQ(out[y * 320] | out[y * 320 + 319], 0) << routine.name;
            for (uint8_t v : out) ASSERT_LE(v, 253) << routine.name;
        }
    }
}

}  // namespace
