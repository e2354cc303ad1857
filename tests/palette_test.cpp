// palette_test.cpp -- the colour table, its load order, and its conversion to 8 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "platform/common/colour_registers.h"
#include "platform/null/null_platform.h"
#include "tables/palette.h"

namespace {

struct Entry {
    int index;
    int red, green, blue;
};

TEST(Palette, TellingEntriesOfTheBaseTable) {
    const Entry entries[] = {{0, 0, 0, 0},      {1, 4, 0, 0},     {15, 60, 0, 0},   {16, 0, 1, 4},
                             {17, 4, 1, 4},     {136, 32, 8, 32}, {240, 0, 15, 60}, {253, 52, 15, 60},
                             {254, 56, 15, 60}, {255, 60, 15, 60}};
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.index);
        EXPECT_EQ(basePalette[3 * e.index + 0], e.red);
        EXPECT_EQ(basePalette[3 * e.index + 1], e.green);
        EXPECT_EQ(basePalette[3 * e.index + 2], e.blue);
    }
    EXPECT_EQ(std::accumulate(basePalette.begin(), basePalette.end(), 0), 17280);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(basePalette[3 * i + 1], i >> 4);
        EXPECT_LE(basePalette[3 * i + 1], 15);
    }
    EXPECT_EQ(*std::max_element(basePalette.begin(), basePalette.end()), 60);
}

TEST(Palette, LoadsTheWholeTableThenShadowThenText) {
    fake::reset();
    loadShowPalette();
    const std::vector<std::string> expected = {"loadPalette", "setPaletteEntry 254 16 16 16",
                                               "setPaletteEntry 255 63 63 63"};
    EXPECT_EQ(fake::platform.calls, expected);
    const auto& level = colourRegisters.level;
    EXPECT_EQ(std::vector<int>(level.begin() + 3 * 254, level.end()), (std::vector<int>{16, 16, 16, 63, 63, 63}));
    EXPECT_TRUE(std::equal(level.begin(), level.begin() + 3 * 254, basePalette.begin()));
}

TEST(ColourRegisters, SixBitLevelsBecomeEightBitsByBitReplication) {
    EXPECT_EQ(expandLevel(0), 0);
    EXPECT_EQ(expandLevel(1), 4);
    EXPECT_EQ(expandLevel(16), 65);
    EXPECT_EQ(expandLevel(60), 243);
    EXPECT_EQ(expandLevel(63), 255);
    for (int v = 1; v < 64; ++v) EXPECT_GT(expandLevel(v), expandLevel(v - 1));
}

TEST(ColourRegisters, LookupGivesEachOrderItsBytes) {
    fake::reset();
    loadShowPalette();
    std::array<uint32_t, 256> argb{}, rgba{};
    buildColourLookup(argb, PixelOrder::ARGB8888);
    buildColourLookup(rgba, PixelOrder::RGBA_BYTES);
    EXPECT_EQ(argb[15], 0xFFF30000u);   // red 60
    EXPECT_EQ(argb[240], 0xFF003CF3u);  // green 15, blue 60
    EXPECT_EQ(argb[254], 0xFF414141u);
    EXPECT_EQ(argb[255], 0xFFFFFFFFu);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&rgba[240]);
    EXPECT_EQ((std::vector<int>{bytes[0], bytes[1], bytes[2], bytes[3]}), (std::vector<int>{0, 60, 243, 255}));
    const uint8_t indices[3] = {0, 255, 15};
    uint32_t pixels[3];
    indexedToPixels(indices, 3, argb, pixels);
    EXPECT_EQ(pixels[0], 0xFF000000u);
    EXPECT_EQ(pixels[1], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[2], 0xFFF30000u);
}

// One lookup kept across frames follows whichever registers it is given: two sets that
// were never changed (both as fresh as each other), one changed and changed back, and a
// change of pixel order each get their own colours.
TEST(ColourRegisters, AKeptLookupNeverShowsOtherRegistersColours) {
    ColourRegisters dark, light;
    light.level.fill(63);
    ColourLookup lookup;
    EXPECT_TRUE(refreshColourLookup(lookup, PixelOrder::ARGB8888, dark));
    EXPECT_EQ(lookup.pixel[7], 0xFF000000u);
    EXPECT_FALSE(refreshColourLookup(lookup, PixelOrder::ARGB8888, dark));  // kept while it fits
    EXPECT_TRUE(refreshColourLookup(lookup, PixelOrder::ARGB8888, light));
    EXPECT_EQ(lookup.pixel[7], 0xFFFFFFFFu);
    light.level[3 * 7] = 0;
    EXPECT_TRUE(refreshColourLookup(lookup, PixelOrder::ARGB8888, light));
    EXPECT_EQ(lookup.pixel[7], 0xFF00FFFFu);
    light.level[3 * 7] = 63;
    EXPECT_TRUE(refreshColourLookup(lookup, PixelOrder::ARGB8888, light));
    EXPECT_EQ(lookup.pixel[7], 0xFFFFFFFFu);
    light.level[3 * 7] = 0;  // changed behind the lookup's back: the next refresh sees it
    EXPECT_TRUE(refreshColourLookup(lookup, PixelOrder::ARGB8888, light));
    EXPECT_EQ(lookup.pixel[7], 0xFF00FFFFu);
    EXPECT_TRUE(refreshColourLookup(lookup, PixelOrder::RGBA_BYTES, light));  // the same levels in another order
    const auto* bytes = reinterpret_cast<const uint8_t*>(&lookup.pixel[7]);
    EXPECT_EQ((std::vector<int>{bytes[0], bytes[1], bytes[2], bytes[3]}), (std::vector<int>{0, 255, 255, 255}));
    // The registers' six bits only, as the VGA reads them.
    dark.level[0] = 0xC0 | 63;
    EXPECT_TRUE(refreshColourLookup(lookup, PixelOrder::ARGB8888, dark));
    EXPECT_EQ(lookup.pixel[0], 0xFFFF0000u);
}

}  // namespace
