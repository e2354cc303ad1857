// default_board_test.cpp -- the show as designed: these tests run on the pages and the
// driver built from every board setting's default (whatever board.cmake says), and pin
// the designed records byte for byte, their lengths and texts, and the farewell's bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/farewell.h"
#include "platform/null/null_platform.h"
#include "text/glyphs.h"
#include "text/pages.h"
#include "text_fixtures.h"

namespace {

// One record in readable form, with x in pixels. The record stores half of x in one byte, so x has
// to be even.
struct DesignedLine {
    int x, y;
    const char* text;
};

// Every record of both pages as designed, leading and trailing spaces included.
// clang-format off
const DesignedLine DESIGNED[] = {
    {10, 11, "                                        "},
    {10, 11, "         .\xFE" " VeLMoRiNDe BBS \xFE" ".           "},
    {10, 22, "                                        "},
    {10, 33, "             .[PoLaNd].                 "},
    {10, 44, "        .da BIG ScenE BBS.             "},
    {10, 55, "   .uP to  33.6oo user connect.         "},
    {10, 66, "  .1.5GB+  stuff on line PCB 15.2+.     "},
    {10, 77, "       Open  22.oo 8.oo cet             "},
    {10, 88, "       Email   sysop@bbstro.invalid   "},
    {10, 99, "       FIDO.NET  2:999/999.0            "},
    {10, 110, "                                       "},
    {10, 121, "        Sysop: JUV / TAVRE^GLIMMERON          "},
    {10, 132, "        Sysop: BEX / TAVRE^OSTEL          "},
    {10, 143, "                                        "},
    {10, 154, "    DiAL  [1]  +00 555 0100"},
    {10, 165, "    DiAL  [2]  +00 555 0199 - MIRROR"},
    {10, 0, "                                      "},
    {10, 22, "         ....WoRlD HQ FoR:....           "},
    {10, 33, "            \xF9" " NULL \xF9" " VOID \xF9" "         "},
    {10, 44, "        ....PolisH HQ FoR:....  "},
    {10, 55, "    PIXEL FORGE.ACME.ZEROPAGE.ORB "},
    {10, 66, "    MODE X.CRT KIDS.DITHER.VECTRAL"},
    {10, 77, "      SCANLINE.COPPERBAR.RASTER "},
    {10, 88, "       ....DistrO SitE FoR:....  "},
    {10, 99, "  BLITTER.PLASMA CREW.SINUS.FRACTALS           "},
    {0, 110, " MOIRE.TWISTER.STARFIELD INC.LOOPHOLE"},
    {0, 121, " GOURAUD.PHONG.VOXEL SPACE.TEXEL.MIPMAP    "},
    {0, 132, " ROTOZOOM.FIREFX.WATER.TUNNEL.METABALLS                         "},
    {10, 154, "     \xFE" " BITPLANE \xFE" " SPRITE \xFE" " HAM6 \xFE" "     "},
    {10, 165, "     \xFE" " PALETTE \xFE" " GLYPH \xFE" " KERNEL \xFE" "     "},
    {0, 187, ".DoNt MiSs ThE OpPorTuNiTy Of YoUr LIFE.  "},
};
// clang-format on

TEST(DefaultBoard, EveryRecordByteForByte) {
    // The table holds page A's lines and then page B's, in the order of the block, so its size
    // must be the sum of both pages.
    ASSERT_EQ(pageA.size() + pageB.size(), std::size(DESIGNED));
    std::string block;
    for (const DesignedLine& line : DESIGNED) {
        // Each record is x / 2, y, the text and a closing zero byte. The line at x = 10, y = 154
        // therefore begins with the bytes 5 and 154.
        block += static_cast<char>(line.x / 2);
        block += static_cast<char>(line.y);
        block += line.text;
        block += '\0';
    }
    // The string is made with an explicit size, since the block is full of zero bytes: one ends
    // each record, and an x or y of 0 is one too. Without the size the comparison would stop at
    // the end of the first text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pageBlock.data()), pageBlock.size()), block);
}

TEST(Pages, RecordsLieBackToBackWithTheirDesignedLengths) {
    ASSERT_EQ(pageA.size(), 16u);
    ASSERT_EQ(pageB.size(), 15u);
    // Sums split a line into its fixed part and the value set in it: 18 + 20 is the mail line with
    // its 20-character address, 29 + 11 the node line, 15 + 12 and 24 + 12 the two dial lines with
    // their 12-character numbers.
    const int lengthsA[] = {40, 40, 40, 40, 39, 40, 40, 40, 18 + 20, 29 + 11, 39, 46, 42, 40, 15 + 12, 24 + 12};
    const int lengthsB[] = {38, 41, 36, 32, 34, 34, 32, 33, 47, 37, 43, 64, 38, 38, 42};
    const int xsA = 10, ysA[] = {11, 11, 22, 33, 44, 55, 66, 77, 88, 99, 110, 121, 132, 143, 154, 165};
    const int xsB[] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 0, 0, 0, 10, 10, 0};
    const int ysB[] = {0, 22, 33, 44, 55, 66, 77, 88, 99, 110, 121, 132, 154, 165, 187};
    // Where the next record has to start. It runs on from page A into page B, so the two pages
    // must also touch.
    const uint8_t* next = pageBlock.data();
    // Checks one record and moves next past it: two position bytes, the text and its zero byte. A
    // first line of 40 characters takes 43 bytes, so the second starts at offset 43. The step uses
    // the designed length and not the measured one, so one wrong length also shows up as wrong
    // addresses in the lines after it.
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
    // The last record must end exactly at the end of the block, with no bytes left over.
    EXPECT_EQ(next, pageBlock.data() + pageBlock.size());
}

// Skips the two position bytes and reads up to the zero byte that ends the record.
std::string text(const TextLine* line) { return reinterpret_cast<const char*>(line + 2); }

// Spells the padding out, because spaces at both ends belong to the record and must survive the
// filling in of values.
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
    // Beyond printable ASCII the designed pages use just two bytes, 0xFE and 0xF9, the marks
    // around names.
    for (TextPage page : {pageA, pageB})
        for (const TextLine* line : page)
            for (const uint8_t* c = line + 2; *c; ++c) EXPECT_TRUE((*c >= 32 && *c <= 126) || *c == 0xFE || *c == 0xF9);
}

TEST(Pages, BlankLinesDrawNothingAndLine15StaysInside) {
    // These lines consist of spaces alone. Drawing them over a pattern shows that a space leaves
    // the background as it is and doesn't paint a blank cell.
    for (const TextLine* line : {pageA[0], pageA[2], pageA[10], pageA[13], pageB[0]}) {
        Surface s = patterned();
        drawTextLine(s, glyphs(), line, 255, 254);
        EXPECT_EQ(s, patterned());
    }
    // pageB line 15: forty cells from x = 0 to 312, a full stop in the first and the last;
    // its shadow cell would reach column 320, which does not exist: nothing wraps into
    // the next row.
    const TextLine* last = pageB[14];
    // Index 2 is the first character, after the position bytes, and 2 + 39 the fortieth, whose
    // cell covers columns 312 to 319. The two characters after it are spaces.
    EXPECT_EQ(last[2], '.');
    EXPECT_EQ(last[2 + 39], '.');
    Surface s = filled(1);
    drawTextLine(s, glyphs(), last, 255, 254);
    // A pixel written at column 320 of one row would land in column 0 of the next, as rows are 320
    // apart. The line starts at y = 187, so such pixels would show from row 188 on. The full stop
    // in the first cell leaves column 0 alone, so any change there comes from wrapping.
    for (int y = 188; y < 200; ++y) EXPECT_EQ(s[y * 320], 1) << y;  // column 0 of the rows below
    // pageB line 12 is drawn as if it ended at its 50th character.
    std::vector<uint8_t> cut(pageB[11], pageB[11] + 2 + 50);
    // The copy takes 52 bytes, two for the position and fifty characters, from a text of 64. It
    // has no end of its own, so the zero byte must be added before it is drawn.
    cut.push_back(0);
    Surface a = patterned(), b = patterned();
    drawTextLine(a, glyphs(), pageB[11], 255, 254);
    drawTextLine(b, glyphs(), cut.data(), 255, 254);
    EXPECT_EQ(a, b);
}

// Runs the whole driver on the fake platform, with a key press to end the show, and compares what
// was printed.
TEST(Driver, FarewellBytesExactly) {
    // The fake platform is one shared object, so it is reset before the key is set up.
    fake::reset();
    fake::platform.keyArrivesAfterFrame = 1;
    EXPECT_EQ(fake::runToExit(), 1);
    const std::string expected =
        ".VeLMoRiNDe BBS [1] +00 555 0100. \n\r"
        ".VeLMoRiNDe BBS [2] +00 555 0199. \n\r"
        ".CoDeD By QiRoB/TAVRE^Hesk. \n\r"
        ".DoNt MiSs ThE OpPorTuNiTy Of YoUr LIFE....CALL NOW! \n\r";
    EXPECT_EQ(fake::platform.output, expected);
    // The stored message carries a closing "$" that marks its end and is not printed, which is why
    // the output above lacks it.
    EXPECT_EQ(std::string(farewellMessage.data()), expected + "$");
}

}  // namespace
