// page_block.h -- the records of both pages, assembled at compile time from the board's
// data (BoardData): the layout of every line lives here. (cmake/BoardData.cmake checks
// the values against this layout before the build; its numbers must be these.)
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

constexpr int textLength(const char* s) {
    int n = 0;
    while (s[n]) ++n;
    return n;
}

// A line designed with `lead` spaces before a text of `designed` characters: a text of
// `length` characters keeps the designed centre, lead + floor((designed - length) / 2),
// never below 0. For the designed length it gives back the designed lead.
constexpr int centredLead(int lead, int designed, int length) {
    const int d = designed - length;
    const int half = d >= 0 ? d / 2 : -((1 - d) / 2);
    return lead + half < 0 ? 0 : lead + half;
}

struct PageWriter {
    PageBlock block;

    constexpr void put(uint8_t b) {
        if (block.size == MAX_PAGE_BLOCK) {
            block.fits = false;
            return;
        }
        block.bytes[block.size++] = b;
    }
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
    // A line of text placed on its designed centre (centredLead), with trailing spaces
    // that keep the record's designed length where they can (they draw nothing).
    constexpr void centred(int x, int y, int lead, int designed, int trail, const char* s) {
        const int length = textLength(s);
        const int newLead = centredLead(lead, designed, length);
        begin(x, y, newLead);
        text(s);
        const int rest = lead + designed + trail - newLead - length;
        end(rest > 0 ? rest : 0);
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

// Both pages' records, built from the board's data.
constexpr PageBlock buildPageBlock(const BoardData& board) {
    PageWriter w;
    // pageA
    w.line(10, 11, 0, "", 40);
    {  // the title, placed as a whole: "." 0xFE " " name " BBS " 0xFE "."
        const int length = textLength(board.name) + 10;
        const int lead = centredLead(9, 20, length);
        w.begin(10, 11, lead);
        w.text(".");
        w.put(SQUARE);
        w.text(" ");
        w.text(board.name);
        w.text(" BBS ");
        w.put(SQUARE);
        w.text(".");
        const int rest = 9 + 20 + 11 - lead - length;
        w.end(rest > 0 ? rest : 0);
    }
    w.line(10, 22, 0, "", 40);
    w.centred(10, 33, 13, 10, 17, board.pageA4);
    w.centred(10, 44, 8, 18, 13, board.pageA5);
    w.centred(10, 55, 3, 28, 9, board.pageA6);
    w.centred(10, 66, 2, 33, 5, board.pageA7);
    w.centred(10, 77, 7, 20, 13, board.pageA8);
    w.begin(10, 88, 7);
    w.text("Email   ");
    w.text(board.mail);
    w.end(3);
    w.begin(10, 99, 7);
    w.text("FIDO.NET  ");
    w.text(board.node);
    w.end(12);
    w.line(10, 110, 0, "", 39);
    w.centred(10, 121, 8, 28, 10, board.pageA12);
    w.centred(10, 132, 8, 24, 10, board.pageA13);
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
    w.centred(10, 22, 9, 21, 11, board.pageB2);
    w.begin(10, 33, 12);
    w.boxed(DOT, board.worldHq, 15);
    w.end(9);
    w.centred(10, 44, 8, 22, 2, board.pageB4);
    w.begin(10, 55, 4);
    w.joined(board.polishHq1, 29);
    w.end(1);
    w.begin(10, 66, 4);
    w.joined(board.polishHq2, 30);
    w.end(0);
    w.begin(10, 77, 6);
    w.joined(board.polishHq3, 25);
    w.end(1);
    w.centred(10, 88, 7, 24, 2, board.pageB8);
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
    w.centred(0, 187, 0, 40, 2, board.pageB15);
    return w.block;
}
