// text_rows.h -- the shadowed text line, written once and compiled for each instruction
// set the processor may offer (glyphs.cpp for the baseline, glyphs_avx2.cpp with AVX2,
// whose three-operand forms make the same code about a fifth faster).
// The routines are static: each file compiles its own copy for its instruction set,
// and the linker must not fold the two into one.
#pragma once

#include <cstdint>
#include <cstring>

#include "text/glyphs.h"

namespace text_rows {

// Two rows of eight pixels at a time. (GCC and Clang vector types: SSE2 on x86-64, plain
// words where the target has no vectors.)
typedef uint64_t TwoRows __attribute__((vector_size(16)));
typedef uint8_t TwoRowsBytes __attribute__((vector_size(16)));

static inline TwoRows load(const uint8_t* p) {
    TwoRows v;
    std::memcpy(&v, p, 16);
    return v;
}

// 0/1 bytes to 0x00/0xFF bytes.
static inline TwoRows byteMask(TwoRows v) { return reinterpret_cast<TwoRows>(-reinterpret_cast<TwoRowsBytes>(v)); }

constexpr int STEPS = 5;  // screen rows y .. y + 9, two a step; row y + 9 is left as it is

// Cell by cell from the left, each cell with its shadow in one pass over its nine screen
// rows, two rows a step: row y + j takes the shadow of glyph row j - 1 (one column right)
// and then glyph row j. The shadow's ninth column falls into the next cell's first
// column; it is carried there and blended with that cell's own rows (a byte store
// followed by the next cell's 8-byte load of the same place would stall the processor).
// Shadows go before ink, which is what drawing every cell's shadow and then the cell, in
// order from the left, leaves: no shadow covers text of its own line, and pixels without
// ink keep their value. A glyph row is eight bytes of 0 or 1.
static inline void drawShadowedLine(Surface& target, const GlyphTable& glyphs, const TextLine* line, uint8_t textColour,
                                    uint8_t shadowColour) {
    const int y = line[1];
    const TwoRows textFill = reinterpret_cast<TwoRows>(textColour - TwoRowsBytes{});
    const TwoRows shadowFill = reinterpret_cast<TwoRows>(shadowColour - TwoRowsBytes{});
    const TwoRows none{};
    TwoRows carry[STEPS] = {};  // bit 0 of each row: the left cell's shadow in this cell's first column
    TwoRows carrying{};
    int x = 2 * line[0];
    for (int k = 0; k < MAX_LINE_CHARS; ++k, x += GLYPH_SIZE) {
        const uint8_t code = line[2 + k];
        if (code == 0) break;
        const uint8_t* glyph = glyphs.data() + code * 64;
        // ink[s]: glyph rows 2s and 2s + 1; above[s]: rows 2s - 1 and 2s (none outside 0..7).
        TwoRows ink[STEPS] = {load(glyph), load(glyph + 16), load(glyph + 32), load(glyph + 48), none};
        const TwoRows any = ink[0] | ink[1] | ink[2] | ink[3] | carrying;
        if ((any[0] | any[1]) == 0) continue;
        const TwoRows above[STEPS] = {__builtin_shufflevector(ink[0], none, 2, 0), load(glyph + 8), load(glyph + 24),
                                      load(glyph + 40), __builtin_shufflevector(ink[3], none, 1, 2)};
        TwoRows next{};
        if (x + GLYPH_SIZE <= SCREEN_WIDTH && y + 2 * STEPS <= SCREEN_HEIGHT) {
            uint8_t* dst = target.data() + y * SCREEN_WIDTH + x;
            for (int s = 0; s < STEPS; ++s, dst += 2 * SCREEN_WIDTH) {
                const TwoRows shadowMask = byteMask((above[s] << 8) | carry[s]);
                const TwoRows textMask = byteMask(ink[s]);
                carry[s] = above[s] >> 56;
                next |= carry[s];
                uint64_t upper, lower;
                std::memcpy(&upper, dst, 8);
                std::memcpy(&lower, dst + SCREEN_WIDTH, 8);
                TwoRows row{upper, lower};
                row = (row & ~shadowMask) | (shadowFill & shadowMask);
                row = (row & ~textMask) | (textFill & textMask);
                upper = row[0];
                lower = row[1];
                std::memcpy(dst, &upper, 8);
                std::memcpy(dst + SCREEN_WIDTH, &lower, 8);
            }
        } else {  // at the picture's edge: pixel by pixel, skipping what lies outside
            for (int j = 0; j < 2 * STEPS; ++j) {
                const uint64_t shadow = (above[j / 2][j % 2] << 8) | carry[j / 2][j % 2];
                const uint64_t text = ink[j / 2][j % 2];
                for (int i = 0; i < GLYPH_SIZE && y + j < SCREEN_HEIGHT && x + i < SCREEN_WIDTH; ++i) {
                    uint8_t& pixel = target[(y + j) * SCREEN_WIDTH + x + i];
                    if ((text >> (8 * i)) & 1)
                        pixel = textColour;
                    else if ((shadow >> (8 * i)) & 1)
                        pixel = shadowColour;
                }
            }
            for (int s = 0; s < STEPS; ++s) {
                carry[s] = above[s] >> 56;
                next |= carry[s];
            }
        }
        carrying = next;
    }
    if ((carrying[0] | carrying[1]) == 0) return;
    for (int j = 0; j <= GLYPH_SIZE; ++j)  // the last cell's shadow column, past its cell
        if (carry[j / 2][j % 2] && x < SCREEN_WIDTH && y + j < SCREEN_HEIGHT)
            target[(y + j) * SCREEN_WIDTH + x] = shadowColour;
}

}  // namespace text_rows
