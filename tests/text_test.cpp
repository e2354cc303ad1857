// text_test.cpp -- the glyph table, shadowed text and the two pages.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "fake_platform.h"
#include "guard_page.h"
#include "reference/reference_show.h"
#include "render/shade.h"
#include "text/glyphs.h"
#include "text/page_block.h"
#include "text/pages.h"

namespace {

const GlyphTable& glyphs() {
    static const GlyphTable g = [] {
        GlyphTable t{};
        buildGlyphTable(t);
        return t;
    }();
    return g;
}

Surface filled(uint8_t v) {
    Surface s;
    s.fill(v);
    return s;
}

// A picture with no two neighbours alike, so any pixel written shows.
Surface patterned() {
    Surface s;
    for (int p = 0; p < SURFACE_SIZE; ++p) s[p] = static_cast<uint8_t>((p * 7 + p / 320) % 250);
    return s;
}

std::vector<uint8_t> record(int halfX, int y, const std::vector<uint8_t>& chars) {
    std::vector<uint8_t> r;
    r.reserve(chars.size() + 3);
    r.push_back(static_cast<uint8_t>(halfX));
    r.push_back(static_cast<uint8_t>(y));
    for (uint8_t c : chars) r.push_back(c);
    r.push_back(0);
    return r;
}

TEST(GlyphTable, EveryPixelIsItsFontBit) {
    const uint8_t* font = romFont8x8();
    for (int c = 0; c < 256; ++c)
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i)
                ASSERT_EQ(glyphs()[c * 64 + j * 8 + i], (font[c * 8 + j] >> (7 - i)) & 1) << c << " " << i << "," << j;
    // The glyphs the pages rely on: a full block, a small square, a dot, a blank space.
    EXPECT_TRUE(
        std::all_of(glyphs().begin() + 0xDB * 64, glyphs().begin() + 0xDC * 64, [](uint8_t v) { return v == 1; }));
    EXPECT_TRUE(
        std::all_of(glyphs().begin() + ' ' * 64, glyphs().begin() + (' ' + 1) * 64, [](uint8_t v) { return v == 0; }));
    const auto ink = [](int code) {
        return std::count(glyphs().begin() + code * 64, glyphs().begin() + code * 64 + 64, 1);
    };
    EXPECT_GT(ink(0xFE), ink(0xF9));  // the square is bigger than the dot
    EXPECT_GT(ink(0xF9), 0);
    // "A" as the font draws it (bit 7 leftmost): apex, sides, crossbar, legs, empty row.
    const uint8_t A[8] = {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00};
    EXPECT_EQ(std::memcmp(font + 'A' * 8, A, 8), 0);
}

TEST(DrawGlyph, FullBlockAndItsShadowBand) {
    const int x = 100, y = 50;
    Surface s = filled(7);
    const auto line = record(x / 2, y, {0xDB});
    drawTextLine(s, glyphs(), line.data(), TEXT_COLOUR, SHADOW_COLOUR);
    for (int r = y - 1; r <= y + 9; ++r)
        for (int c = x - 1; c <= x + 9; ++c) {
            int expected = 7;
            if (c >= x && c < x + 8 && r >= y && r < y + 8)
                expected = TEXT_COLOUR;
            else if ((c == x + 8 && r >= y + 1 && r <= y + 8) || (r == y + 8 && c >= x + 1 && c <= x + 8))
                expected = SHADOW_COLOUR;
            ASSERT_EQ(s[r * 320 + c], expected) << c << "," << r;
        }
}

TEST(DrawGlyph, OnlyInkPixelsChangeAndInkOutsideIsSkipped) {
    for (int code : {0xFE, 0xF9, int{'A'}, int{'.'}}) {
        SCOPED_TRACE(code);
        Surface s = patterned();
        const Surface before = s;
        drawGlyph(s, glyphs(), 40, 60, static_cast<uint8_t>(code), 255);
        for (int p = 0; p < SURFACE_SIZE; ++p) {
            const int c = p % 320 - 40, r = p / 320 - 60;
            const bool ink = c >= 0 && c < 8 && r >= 0 && r < 8 && glyphs()[code * 64 + r * 8 + c];
            ASSERT_EQ(s[p], ink ? 255 : before[p]) << p;
        }
    }
    // At the picture's edges: only the pixels inside are drawn, nothing wraps to the next row.
    Surface s = patterned();
    const Surface before = s;
    drawGlyph(s, glyphs(), 316, 196, 0xDB, 255);
    for (int p = 0; p < SURFACE_SIZE; ++p) {
        const bool inside = p % 320 >= 316 && p / 320 >= 196;
        ASSERT_EQ(s[p], inside ? 255 : before[p]) << p;
    }
}

TEST(DrawTextLine, EndsSpacesAndTheFiftyCharacterLimit) {
    const Surface before = patterned();
    Surface s = before;
    // A 0 first byte draws nothing; nor does a line of spaces.
    drawTextLine(s, glyphs(), record(5, 20, {}).data(), 255, 254);
    drawTextLine(s, glyphs(), record(5, 20, std::vector<uint8_t>(40, ' ')).data(), 255, 254);
    EXPECT_EQ(s, before);

    // 64 characters from x = 0: the 40 cells inside the picture draw as the yardstick
    // draws them, and nothing lands outside (cells 41 on are skipped ink).
    const auto line = record(0, 100, std::vector<uint8_t>(64, 'A'));
    drawTextLine(s, glyphs(), line.data(), 255, 254);
    Surface expected = before;
    for (int k = 0; k < 40; ++k) {
        reference::drawGlyph(expected, glyphs(), 8 * k + 1, 101, 'A', 254);
        reference::drawGlyph(expected, glyphs(), 8 * k, 100, 'A', 255);
    }
    EXPECT_EQ(s, expected);
}

// The 51st character byte lies on a page the process may not read: reading it would
// crash the test. The 50 before it are read and drawn.
TEST(DrawTextLine, NeverReadsTheFiftyFirstCharacter) {
    uint8_t* line = allocateBeforeGuardPage(52);  // halfX, y and 50 characters
    ASSERT_NE(line, nullptr);
    line[0] = 0;
    line[1] = 30;
    std::memset(line + 2, 'B', 50);
    Surface s = filled(3);
    drawTextLine(s, glyphs(), line, 255, 254);
    Surface expected = filled(3);
    reference::drawTextLine(expected, glyphs(), line, 255, 254);
    EXPECT_EQ(s, expected);
    EXPECT_NE(s, filled(3));
    freeBeforeGuardPage(line, 52);
}

TEST(DrawTextLine, ShadowsNeverDarkenTheNeighbouringText) {
    // Full blocks side by side: every pixel of every block stays text colour.
    Surface s = filled(9);
    drawTextLine(s, glyphs(), record(10, 40, {0xDB, 0xDB, 0xDB, 'W', 'M', 0xDB}).data(), 255, 254);
    for (int k = 0; k < 6; ++k) {
        const int code = std::vector<int>{0xDB, 0xDB, 0xDB, 'W', 'M', 0xDB}[k];
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i)
                if (glyphs()[code * 64 + j * 8 + i]) {
                    ASSERT_EQ(s[(40 + j) * 320 + 20 + 8 * k + i], 255) << k;
                }
    }
}

TEST(Pages, RecordsLieBackToBackWithTheirDesignedLengths) {
    ASSERT_EQ(pageA.size(), 16u);
    ASSERT_EQ(pageB.size(), 15u);
    const int lengthsA[] = {40, 40, 40, 40, 39, 40, 40, 40, 18 + 20, 29 + 11, 39, 46, 42, 40, 15 + 12, 24 + 12};
    const int lengthsB[] = {38, 41, 36, 32, 34, 34, 32, 33, 47, 37, 43, 64, 38, 38, 42};
    const int xsA = 10, ysA[] = {11, 11, 22, 33, 44, 55, 66, 77, 88, 99, 110, 121, 132, 143, 154, 165};
    const int xsB[] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 0, 0, 0, 10, 10, 0};
    const int ysB[] = {0, 22, 33, 44, 55, 66, 77, 88, 99, 110, 121, 132, 154, 165, 187};
    const uint8_t* next = pageBlock.data();
    auto check = [&](const TextLine* line, int x, int y, int length) {
        EXPECT_EQ(line, next);
        EXPECT_EQ(2 * line[0], x);
        EXPECT_EQ(line[1], y);
        EXPECT_EQ(static_cast<int>(std::strlen(reinterpret_cast<const char*>(line + 2))), length);
        next = line + 2 + length + 1;
    };
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(testing::Message() << "pageA line " << i + 1);
        check(pageA[i], xsA, ysA[i], lengthsA[i]);
    }
    for (int i = 0; i < 15; ++i) {
        SCOPED_TRACE(testing::Message() << "pageB line " << i + 1);
        check(pageB[i], xsB[i], ysB[i], lengthsB[i]);
    }
    EXPECT_EQ(next, pageBlock.data() + pageBlock.size());
}

std::string text(const TextLine* line) { return reinterpret_cast<const char*>(line + 2); }

TEST(Pages, FixedTextAndDecorations) {
    EXPECT_EQ(text(pageA[1]), std::string(9, ' ') + ".\xFE VeLMoRiNDe BBS \xFE." + std::string(11, ' '));
    EXPECT_EQ(text(pageA[3]), std::string(13, ' ') + ".[PoLaNd]." + std::string(17, ' '));
    EXPECT_EQ(text(pageA[5]), "   .uP to  33.6oo user connect.         ");
    EXPECT_EQ(text(pageA[7]), "       Open  22.oo 8.oo cet             ");
    EXPECT_EQ(text(pageA[8]), "       Email   sysop@bbstro.invalid   ");
    EXPECT_EQ(text(pageA[9]), "       FIDO.NET  2:999/999.0            ");
    EXPECT_EQ(text(pageA[11]), "        Sysop: JUV / TAVRE^GLIMMERON          ");
    EXPECT_EQ(text(pageA[14]), "    DiAL  [1]  +00 555 0100");
    EXPECT_EQ(text(pageA[15]), "    DiAL  [2]  +00 555 0199 - MIRROR");
    EXPECT_EQ(text(pageB[2]), std::string(12, ' ') + "\xF9 NULL \xF9 VOID \xF9" + std::string(9, ' '));
    EXPECT_EQ(text(pageB[4]), "    PIXEL FORGE.ACME.ZEROPAGE.ORB ");
    EXPECT_EQ(text(pageB[12]), "     \xFE BITPLANE \xFE SPRITE \xFE HAM6 \xFE     ");
    EXPECT_EQ(text(pageB[14]), ".DoNt MiSs ThE OpPorTuNiTy Of YoUr LIFE.  ");
    for (TextPage page : {pageA, pageB})
        for (const TextLine* line : page)
            for (const uint8_t* c = line + 2; *c; ++c) EXPECT_TRUE((*c >= 32 && *c <= 126) || *c == 0xFE || *c == 0xF9);
}

TEST(Pages, PageAWritesOnlyItsCellsInTextColours) {
    const Surface before = patterned();
    Surface s = before;
    drawPage(s, glyphs(), pageA);
    Surface allowed{};  // 1 where a non-space cell or its shadow cell lies
    for (const TextLine* line : pageA)
        for (int k = 0; k < 50 && line[2 + k]; ++k) {
            if (line[2 + k] == ' ') continue;
            const int x = 2 * line[0] + 8 * k, y = line[1];
            for (int j = 0; j < 9; ++j)
                for (int i = 0; i < 9; ++i)
                    if (x + i < 320 && y + j < 200) allowed[(y + j) * 320 + x + i] = 1;
        }
    int changed = 0;
    for (int p = 0; p < SURFACE_SIZE; ++p) {
        if (s[p] == before[p]) continue;
        ++changed;
        ASSERT_TRUE(allowed[p]) << "pixel " << p % 320 << "," << p / 320;
        ASSERT_TRUE(s[p] == 254 || s[p] == 255);
    }
    EXPECT_GT(changed, 1000);
    Surface fast = before, slow = before;
    for (TextPage page : {pageA, pageB}) {
        drawPage(fast, glyphs(), page);
        reference::drawPage(slow, glyphs(), page);
        EXPECT_EQ(fast, slow);
    }
}

TEST(Pages, BlankLinesDrawNothingAndLine15StaysInside) {
    for (const TextLine* line : {pageA[0], pageA[2], pageA[10], pageA[13], pageB[0]}) {
        Surface s = patterned();
        drawTextLine(s, glyphs(), line, 255, 254);
        EXPECT_EQ(s, patterned());
    }
    // pageB line 15: forty cells from x = 0 to 312, a full stop in the first and the last;
    // its shadow cell would reach column 320, which does not exist: nothing wraps into
    // the next row.
    const TextLine* last = pageB[14];
    EXPECT_EQ(last[2], '.');
    EXPECT_EQ(last[2 + 39], '.');
    Surface s = filled(1);
    drawTextLine(s, glyphs(), last, 255, 254);
    for (int y = 188; y < 200; ++y) EXPECT_EQ(s[y * 320], 1) << y;  // column 0 of the rows below
    // pageB line 12 is drawn as if it ended at its 50th character.
    std::vector<uint8_t> cut(pageB[11], pageB[11] + 2 + 50);
    cut.push_back(0);
    Surface a = patterned(), b = patterned();
    drawTextLine(a, glyphs(), pageB[11], 255, 254);
    drawTextLine(b, glyphs(), cut.data(), 255, 254);
    EXPECT_EQ(a, b);
}

}  // namespace

namespace {

// Other board data through the same builder: short names are padded at the field's end
// so every record keeps its designed length; a name one character too long does not fit.
TEST(Pages, BoardDataIsPaddedToItsFieldOrRefused) {
    BoardData board = {"a@b.invalid",
                       "1:2/3",
                       "+1",
                       "+2",
                       {"A", "B"},
                       {"C", "D", "E", "F"},
                       {"G", "H", "I", "J"},
                       {"K", "L", "M"},
                       {"N", "O", "P", "Q"},
                       {"R", "S", "T", "U"},
                       {"V", "W", "X", "Y", "Z"},
                       {"a", "b", "c", "d", "e"},
                       {"f", "g", "h"},
                       {"i", "j", "k"}};
    const PageBlock block = buildPageBlock(board);
    EXPECT_TRUE(block.fits);
    const int lengthsB[] = {38, 41, 36, 32, 34, 34, 32, 33, 47, 37, 43, 64, 38, 38, 42};
    for (int i = 0; i < 15; ++i) {
        const char* line = reinterpret_cast<const char*>(block.bytes.data() + block.start[16 + i] + 2);
        EXPECT_EQ(static_cast<int>(std::strlen(line)), lengthsB[i]) << "pageB line " << i + 1;
    }
    const char* line5 = reinterpret_cast<const char*>(block.bytes.data() + block.start[16 + 4] + 2);
    EXPECT_EQ(std::string(line5), "    C.D.E.F" + std::string(29 - 7, ' ') + " ");
    const char* line3 = reinterpret_cast<const char*>(block.bytes.data() + block.start[16 + 2] + 2);
    EXPECT_EQ(std::string(line3), std::string(12, ' ') + "\xF9 A \xF9 B \xF9" + std::string(15 - 9 + 9, ' '));

    board.polishHq3[2] = "MMMMMMMMMMMMMMMMMMMMMMMMMM";  // 3 names of 1+1+26 and 2 dots: 30 > 25
    EXPECT_FALSE(buildPageBlock(board).fits);
}

}  // namespace

namespace {

// Lines of random glyphs at random places, edges of the picture included, drawn over a
// patterned picture exactly as the one-byte-per-pixel yardstick draws them.
TEST(DrawTextLine, MatchesTheYardstickAnywhere) {
    using Draw = void (*)(Surface&, const GlyphTable&, const TextLine*, uint8_t, uint8_t);
    std::vector<std::pair<const char*, Draw>> routines = {{"drawTextLine", drawTextLine},
                                                          {"portable", drawTextLinePortable}};
    if (shaderHasAvx2()) routines.emplace_back("avx2", drawTextLineAvx2);
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 60), halfX(0, 170), row(0, 210);
    for (int n = 0; n < 3000; ++n) {
        std::vector<uint8_t> chars(length(random));
        for (auto& c : chars) c = static_cast<uint8_t>(byte(random) % 4 == 0 ? ' ' : std::max(1, byte(random)));
        const auto line = record(halfX(random), std::min(255, row(random)), chars);
        Surface slow = patterned();
        const uint8_t text = static_cast<uint8_t>(byte(random)), shadow = static_cast<uint8_t>(byte(random));
        reference::drawTextLine(slow, glyphs(), line.data(), text, shadow);
        for (const auto& [name, draw] : routines) {
            Surface fast = patterned();
            draw(fast, glyphs(), line.data(), text, shadow);
            ASSERT_EQ(fast, slow) << name << ", line " << n << " at x " << 2 * line[0] << " y " << int(line[1]);
        }
    }
}

}  // namespace
