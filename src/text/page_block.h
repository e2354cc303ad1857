// page_block.h -- the records of both pages, assembled at compile time from the fixed
// text and the board's data (BoardData): the layout of every line lives here.
#pragma once

#include <array>
#include <cstdint>

#include "text/board.h"
#include "text/pages.h"

inline constexpr uint8_t SQUARE = 0xFE;  // code page 437: small filled square
inline constexpr uint8_t DOT = 0xF9;     // code page 437: small centred dot

inline constexpr int MAX_PAGE_BLOCK = 2048;
inline constexpr int PAGE_LINE_COUNT = PAGE_A_LINES + PAGE_B_LINES;

struct PageBlock {
    std::array<uint8_t, MAX_PAGE_BLOCK> bytes{};
    std::array<int, PAGE_LINE_COUNT> start{};
    int size = 0;
    int lines = 0;
    bool fits = true;  // false when board data overran its field
};

struct PageWriter {
    PageBlock block;

    constexpr void put(uint8_t b) { block.bytes[block.size++] = b; }
    constexpr void text(const char* s) {
        while (*s) put(static_cast<uint8_t>(*s++));
    }
    constexpr void spaces(int n) {
        for (int i = 0; i < n; ++i) put(' ');
    }
    constexpr void begin(int x, int y, int lead) {
        block.start[block.lines++] = block.size;
        put(static_cast<uint8_t>(x / 2));
        put(static_cast<uint8_t>(y));
        spaces(lead);
    }
    constexpr void end(int trail) {
        spaces(trail);
        put(0);
    }
    constexpr void line(int x, int y, int lead, const char* s, int trail) {
        begin(x, y, lead);
        text(s);
        end(trail);
    }
    // A field of `width` characters: shorter board data is padded with spaces at the
    // field's end, so the record keeps its designed length.
    constexpr void padTo(int fieldStart, int width) {
        const int used = block.size - fieldStart;
        if (used > width) block.fits = false;
        spaces(used > width ? 0 : width - used);
    }
    template <std::size_t N>
    constexpr void joined(const char* const (&names)[N], int width) {
        const int fieldStart = block.size;
        for (std::size_t k = 0; k < N; ++k) {
            if (k) put('.');
            text(names[k]);
        }
        padTo(fieldStart, width);
    }
    template <std::size_t N>
    constexpr void boxed(uint8_t mark, const char* const (&names)[N], int width) {
        const int fieldStart = block.size;
        put(mark);
        for (std::size_t k = 0; k < N; ++k) {
            put(' ');
            text(names[k]);
            put(' ');
            put(mark);
        }
        padTo(fieldStart, width);
    }
};

// Both pages' records, built from the fixed text and the board's data.
constexpr PageBlock buildPageBlock(const BoardData& board) {
    PageWriter w;
    // pageA
    w.line(10, 11, 0, "", 40);
    w.begin(10, 11, 9);
    w.text(".");
    w.put(SQUARE);
    w.text(" VeLMoRiNDe BBS ");
    w.put(SQUARE);
    w.text(".");
    w.end(11);
    w.line(10, 22, 0, "", 40);
    w.line(10, 33, 13, ".[PoLaNd].", 17);
    w.line(10, 44, 8, ".da BIG ScenE BBS.", 13);
    w.line(10, 55, 3, ".uP to  33.6oo user connect.", 9);
    w.line(10, 66, 2, ".1.5GB+  stuff on line PCB 15.2+.", 5);
    w.line(10, 77, 7, "Open  22.oo 8.oo cet", 13);
    w.begin(10, 88, 7);
    w.text("Email   ");
    w.text(board.mail);
    w.end(3);
    w.begin(10, 99, 7);
    w.text("FIDO.NET  ");
    w.text(board.node);
    w.end(12);
    w.line(10, 110, 0, "", 39);
    w.line(10, 121, 8, "Sysop: JUV / TAVRE^GLIMMERON", 10);
    w.line(10, 132, 8, "Sysop: BEX / TAVRE^OSTEL", 10);
    w.line(10, 143, 0, "", 40);
    w.begin(10, 154, 4);
    w.text("DiAL  [1]  ");
    w.text(board.dial1);
    w.end(0);
    w.begin(10, 165, 4);
    w.text("DiAL  [2]  ");
    w.text(board.dial2);
    w.text(" - MIRROR");
    w.end(0);
    // pageB
    w.line(10, 0, 0, "", 38);
    w.line(10, 22, 9, "....WoRlD HQ FoR:....", 11);
    w.begin(10, 33, 12);
    w.boxed(DOT, board.worldHq, 15);
    w.end(9);
    w.line(10, 44, 8, "....PolisH HQ FoR:....", 2);
    w.begin(10, 55, 4);
    w.joined(board.polishHq1, 29);
    w.end(1);
    w.begin(10, 66, 4);
    w.joined(board.polishHq2, 30);
    w.end(0);
    w.begin(10, 77, 6);
    w.joined(board.polishHq3, 25);
    w.end(1);
    w.line(10, 88, 7, "....DistrO SitE FoR:....", 2);
    w.begin(10, 99, 2);
    w.joined(board.distro1, 34);
    w.end(11);
    w.begin(0, 110, 1);
    w.joined(board.distro2, 36);
    w.end(0);
    w.begin(0, 121, 1);
    w.joined(board.distro3, 38);
    w.end(4);
    w.begin(0, 132, 1);
    w.joined(board.distro4, 38);
    w.end(25);
    w.begin(10, 154, 5);
    w.boxed(SQUARE, board.more1, 28);
    w.end(5);
    w.begin(10, 165, 5);
    w.boxed(SQUARE, board.more2, 28);
    w.end(5);
    w.line(0, 187, 0, ".DoNt MiSs ThE OpPorTuNiTy Of YoUr LIFE.", 2);
    return w.block;
}
