// page_block.h -- the records of both pages, assembled from a board's data (BoardData) by
// the table of board_layout.h: at compile time for the board the build puts in, and by
// the same code for a board read when the program starts.
#pragma once

#include <array>
#include <cstdint>

#include "text/board_layout.h"

inline constexpr int MAX_PAGE_BLOCK = 2048;

struct PageBlock {
    std::array<uint8_t, MAX_PAGE_BLOCK> bytes{};
    std::array<int, PAGE_LINE_COUNT> start{};
    int size = 0;
    int lines = 0;
    bool fits = true;  // false when board data overran its field or the block
};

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
    constexpr void names(const PageLine& line, std::span<const char* const> names) {
        if (line.form == LineForm::Boxed) put(line.mark);
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (line.form == LineForm::Boxed) {
                put(' ');
                text(names[k]);
                put(' ');
                put(line.mark);
            } else {
                if (k) put('.');
                text(names[k]);
            }
        }
    }
    constexpr void pageLine(const PageLine& line, const BoardData& board) {
        const std::span<const char* const> values =
            line.setting < 0 ? std::span<const char* const>{} : valuesOf(board, static_cast<Setting>(line.setting));
        switch (line.form) {
            case LineForm::Blank:
                begin(line.x, line.y, 0);
                end(line.trail);
                break;
            case LineForm::Centred: {
                // Placed on its designed centre, with trailing spaces that keep the record's
                // designed length where they can.
                const int length = textLength(line.prefix) + textLength(values[0]) + textLength(line.suffix);
                const int lead = centredLead(line.lead, line.length, length);
                begin(line.x, line.y, lead);
                text(line.prefix);
                text(values[0]);
                text(line.suffix);
                const int rest = line.lead + line.length + line.trail - lead - length;
                end(rest > 0 ? rest : 0);
                break;
            }
            case LineForm::After:
                begin(line.x, line.y, line.lead);
                text(line.prefix);
                text(values[0]);
                text(line.suffix);
                end(line.trail);
                break;
            case LineForm::Joined:
            case LineForm::Boxed: {
                // The names as one text in their field, centred by the same rule; names that
                // overrun the field do not fit.
                const int used = namesLength(line, values);
                if (used > line.length) block.fits = false;
                const int lead = used > line.length ? line.lead : centredLead(line.lead, line.length, used);
                begin(line.x, line.y, lead);
                names(line, values);
                const int rest = line.lead + line.length + line.trail - lead - used;
                end(rest > 0 ? rest : 0);
                break;
            }
        }
    }
};

// Both pages' records, built from the board's data.
constexpr PageBlock buildPageBlock(const BoardData& board) {
    PageWriter w;
    for (const PageLine& line : PAGE_LINES) w.pageLine(line, board);
    return w.block;
}
