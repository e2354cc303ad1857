// text_test.cpp -- the glyph table, shadowed text and the two pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "board_data.h"
#include "driver/farewell.h"
#include "guard_page.h"
#include "platform/null/null_platform.h"
#include "reference/reference_show.h"
#include "render/shade.h"
#include "text/glyphs.h"
#include "text/page_block.h"
#include "text/pages.h"
#include "text_fixtures.h"

namespace {

// Sized once and filled in place: GCC 14 takes a reserve() followed by push_back()s for a
// free of a pointer into the block (a -Wfree-nonheap-object false alarm).
std::vector<uint8_t> record(int halfX, int y, const std::vector<uint8_t>& chars) {
    std::vector<uint8_t> r(chars.size() + 3, 0);
    r[0] = static_cast<uint8_t>(halfX);
    r[1] = static_cast<uint8_t>(y);
    std::copy(chars.begin(), chars.end(), r.begin() + 2);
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

}  // namespace

namespace {

// Every character of a record that is not a space lies within the 50 drawn, and its ink,
// with its shadow one column to the right, inside the picture's columns 0 to 319.
testing::AssertionResult staysInThePicture(const TextLine* line) {
    const int x = 2 * line[0];
    for (int k = 0; line[2 + k]; ++k) {
        const uint8_t c = line[2 + k];
        if (c == ' ') continue;
        if (k >= MAX_LINE_CHARS) return testing::AssertionFailure() << "character " << k + 1 << " is not drawn";
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i)
                if (glyphs()[c * 64 + j * 8 + i] && x + 8 * k + i + 1 > 319)
                    return testing::AssertionFailure()
                           << "character " << k + 1 << " (code " << int{c} << ") reaches column " << x + 8 * k + i + 1;
    }
    return testing::AssertionSuccess();
}

std::string recordText(const PageBlock& block, int i) {
    return reinterpret_cast<const char*>(block.bytes.data() + block.start[i] + 2);
}

// What holds for any board: every line of this build's pages inside the picture, at its
// designed place.
TEST(Pages, EveryLineOfThisBoardStaysInThePictureAtItsPlace) {
    ASSERT_EQ(pageA.size(), 16u);
    ASSERT_EQ(pageB.size(), 15u);
    const int ysA[] = {11, 11, 22, 33, 44, 55, 66, 77, 88, 99, 110, 121, 132, 143, 154, 165};
    const int xsB[] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 0, 0, 0, 10, 10, 0};
    const int ysB[] = {0, 22, 33, 44, 55, 66, 77, 88, 99, 110, 121, 132, 154, 165, 187};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(2 * pageA[i][0], 10) << "pageA line " << i + 1;
        EXPECT_EQ(pageA[i][1], ysA[i]) << "pageA line " << i + 1;
        EXPECT_TRUE(staysInThePicture(pageA[i])) << "pageA line " << i + 1;
    }
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(2 * pageB[i][0], xsB[i]) << "pageB line " << i + 1;
        EXPECT_EQ(pageB[i][1], ysB[i]) << "pageB line " << i + 1;
        EXPECT_TRUE(staysInThePicture(pageB[i])) << "pageB line " << i + 1;
    }
}

// A line of text keeps the designed centre: a text of length n on a line designed with
// lead L and a text of length T gets floor(L + (T - n) / 2) spaces (at least 0) before it,
// and spaces after it up to the designed record length.
std::string centredRecord(const std::string& text, int lead, int designed, int length) {
    const int n = static_cast<int>(text.size());
    const int before = std::max(0, static_cast<int>(std::floor(lead + (designed - n) / 2.0)));
    return std::string(before, ' ') + text + std::string(std::max(0, length - before - n), ' ');
}

void expectRecordsFollow(const BoardData& board, const PageBlock& block) {
    for (int i = 0; i < PAGE_LINE_COUNT; ++i) {
        const PageLine& c = PAGE_LINES[i];
        if (c.form != LineForm::Centred || c.setting == NAME) continue;
        EXPECT_EQ(recordText(block, i), centredRecord(valuesOf(board, static_cast<Setting>(c.setting))[0], c.lead,
                                                      c.length, c.lead + c.length + c.trail))
            << "record " << i + 1;
    }
    const std::string title = ".\xFE " + std::string(board.name) + " BBS \xFE.";
    EXPECT_EQ(recordText(block, 1), centredRecord(title, 9, 20, 40));
    EXPECT_EQ(recordText(block, 8), "       Email   " + std::string(board.mail) + "   ");
    EXPECT_EQ(recordText(block, 9), "       FIDO.NET  " + std::string(board.node) + std::string(12, ' '));
    EXPECT_EQ(recordText(block, 14), "    DiAL  [1]  " + std::string(board.dial1));
    EXPECT_EQ(recordText(block, 15), "    DiAL  [2]  " + std::string(board.dial2) + " - MIRROR");
}

TEST(Pages, RecordsOfThisBoardFollowItsSettings) {
    PageBlock block;
    block.size = static_cast<int>(pageBlock.size());
    std::copy(pageBlock.begin(), pageBlock.end(), block.bytes.begin());
    for (int i = 0; i < PAGE_LINE_COUNT; ++i)
        block.start[i] = static_cast<int>((i < PAGE_A_LINES ? pageA[i] : pageB[i - PAGE_A_LINES]) - pageBlock.data());
    expectRecordsFollow(BOARD_DATA, block);
}

// What holds for any board's farewell: four lines, each ending in a space, LF and CR; the
// name and numbers as the first page shows them; printable ASCII; one "$", at the end.
TEST(Farewell, FormOfThisBoardsFarewell) {
    const std::string text = farewellMessage.data();
    std::string expected;
    for (const char* piece :
         {".", BOARD_DATA.name, " BBS [1] ", BOARD_DATA.dial1, ". \n\r.", BOARD_DATA.name, " BBS [2] ",
          BOARD_DATA.dial2, ". \n\r", BOARD_DATA.farewell3, " \n\r", BOARD_DATA.farewell4, " \n\r$"})
        expected += piece;
    EXPECT_EQ(text, expected);
    EXPECT_EQ(text.find('$'), text.size() - 1);
    for (char c : text) EXPECT_TRUE((c >= 32 && c <= 126) || c == '\n' || c == '\r') << int{c};
}

// Other boards through the same builder.
BoardData sampleBoard() {
    return {.name = "X",
            .pageA4 = "",
            .pageA5 = "a",
            .pageA6 = "bb",
            .pageA7 = "ccc",
            .pageA8 = "dddd",
            .mail = "a@b.invalid",
            .node = "1:2/3",
            .pageA12 = "S",
            .pageA13 = "T",
            .dial1 = "+1",
            .dial2 = "+2",
            .pageB2 = "H",
            .worldHq = {"A", "B"},
            .pageB4 = "I",
            .polishHq1 = {"C", "D", "E", "F"},
            .polishHq2 = {"G", "H", "I", "J"},
            .polishHq3 = {"K", "L", "M"},
            .pageB8 = "J",
            .distro1 = {"N", "O", "P", "Q"},
            .distro2 = {"R", "S", "T", "U"},
            .distro3 = {"V", "W", "X", "Y", "Z"},
            .distro4 = {"a", "b", "c", "d", "e"},
            .more1 = {"f", "g", "h"},
            .more2 = {"i", "j", "k"},
            .pageB15 = "K",
            .farewell3 = "3",
            .farewell4 = "4",
            .farewellName = "",
            .author = "",
            .group = ""};
}

// The longest text each line takes when every character has ink in all eight columns
// (board.cmake's limits): the build refuses one more.
using BoardText = const char* BoardData::*;  // an alias: clang-format 14 and 19 agree on its spacing
struct Room {
    BoardText text;
    int room;
};
const Room ROOMS[] = {
    {&BoardData::name, 29},    {&BoardData::pageA4, 38},  {&BoardData::pageA5, 38}, {&BoardData::pageA6, 38},
    {&BoardData::pageA7, 38},  {&BoardData::pageA8, 38},  {&BoardData::mail, 23},   {&BoardData::node, 21},
    {&BoardData::pageA12, 33}, {&BoardData::pageA13, 37}, {&BoardData::dial1, 23},  {&BoardData::dial2, 14},
    {&BoardData::pageB2, 38},  {&BoardData::pageB4, 38},  {&BoardData::pageB8, 38}, {&BoardData::pageB15, 39}};

// Short names are centred in their field and every record keeps its designed length; a
// name one character too long does not fit.
TEST(Pages, BoardDataIsPaddedToItsFieldOrRefused) {
    BoardData board = sampleBoard();
    const PageBlock block = buildPageBlock(board);
    EXPECT_TRUE(block.fits);
    const int lengthsB[] = {38, 41, 36, 32, 34, 34, 32, 33, 47, 37, 43, 64, 38, 38, 42};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(static_cast<int>(recordText(block, 16 + i).size()), lengthsB[i]) << "pageB line " << i + 1;
    // A line of names shorter than its field is centred in it as a whole, by the rule of
    // the other lines: lead 4 + floor((29 - 7) / 2) and lead 12 + floor((15 - 9) / 2).
    EXPECT_EQ(recordText(block, 16 + 4), std::string(15, ' ') + "C.D.E.F" + std::string(12, ' '));
    EXPECT_EQ(recordText(block, 16 + 2), std::string(15, ' ') + "\xF9 A \xF9 B \xF9" + std::string(12, ' '));

    board.polishHq3[2] = "MMMMMMMMMMMMMMMMMMMMMMMMMM";  // 3 names of 1+1+26 and 2 dots: 30 > 25
    EXPECT_FALSE(buildPageBlock(board).fits);

    // Texts far past any room (the build refuses them) overrun the block itself: it says
    // so and writes nothing past its end.
    const std::string huge(200, 'H');
    BoardData overrun = sampleBoard();
    for (const Room& r : ROOMS) overrun.*r.text = huge.c_str();
    const PageBlock full = buildPageBlock(overrun);
    EXPECT_FALSE(full.fits);
    EXPECT_EQ(full.size, MAX_PAGE_BLOCK);
}

// Lines of every length up to their limit, in full blocks (ink in every column): each
// record follows the placement and stays in the picture; one more runs off its edge.
TEST(Pages, LinesOfEveryLengthUpToTheirLimit) {
    const std::string blocks(50, '\xDB');
    for (const Room& r : ROOMS)
        for (int n = 0; n <= r.room + 1; ++n) {
            BoardData board = sampleBoard();
            const std::string text = blocks.substr(0, n);
            board.*r.text = text.c_str();
            const PageBlock block = buildPageBlock(board);
            ASSERT_TRUE(block.fits);
            expectRecordsFollow(board, block);
            bool inside = true;
            for (int i = 0; i < PAGE_LINE_COUNT; ++i)
                inside = inside && staysInThePicture(block.bytes.data() + block.start[i]);
            EXPECT_EQ(inside, n <= r.room) << "length " << n << " of room " << r.room;
        }
}

// A table of other boards: each builds, stays in the picture and draws exactly what the
// per-pixel yardstick draws for the same records.
TEST(Pages, OtherBoardsDrawAsTheYardstick) {
    std::vector<BoardData> boards(4, sampleBoard());
    boards[1].name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012";  // the longest name that fits: 29
    boards[1].pageA12 = "Sysop: SOMEONE WITH A LONG NAME!";
    boards[2].pageA4 =
        "\xC9\xCD\xCD\xBB \xB0\xB1\xB2\xDB PoLaNd \xDB\xB2\xB1\xB0 \xC9\xCD\xCD\xBB";  // box drawing, shades
    boards[2].pageB2 = "\xFE\xFA\xFE WoRlD HQ \xFE\xFA\xFE";
    boards[2].mail = "s\x82nior@bbs.invalid";  // an e with an acute accent
    boards[3] = BOARD_DATA;                    // this build's own board
    for (std::size_t b = 0; b < boards.size(); ++b) {
        SCOPED_TRACE(testing::Message() << "board " << b);
        const PageBlock block = buildPageBlock(boards[b]);
        ASSERT_TRUE(block.fits);
        std::array<const TextLine*, PAGE_LINE_COUNT> lines{};
        for (int i = 0; i < PAGE_LINE_COUNT; ++i) {
            lines[i] = block.bytes.data() + block.start[i];
            EXPECT_TRUE(staysInThePicture(lines[i])) << "record " << i + 1;
        }
        for (TextPage page :
             {TextPage{lines.data(), PAGE_A_LINES}, TextPage{lines.data() + PAGE_A_LINES, PAGE_B_LINES}}) {
            Surface fast = patterned(), slow = patterned();
            drawPage(fast, glyphs(), page);
            reference::drawPage(slow, glyphs(), page);
            EXPECT_EQ(fast, slow);
        }
    }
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
