// shade_avx2.cpp -- the shader with AVX2, sixteen pixels a step: the table indices of a
// light are formed in 16-bit lanes (the wrap modulo 65,536 is the lanes' own overflow),
// then read from the table straight out of the vector registers. (Scalar reads beat
// vpgatherdd on the processors measured: see bench/README.md.) Compiled
// with -mavx2 and called only after the processor has been asked (shaderHasAvx2).
#include <immintrin.h>

#include <cstring>

#include "render/shade.h"
#include "render/shade_rows.h"

namespace {

constexpr int LANES = 16;

// Four table reads for the four 16-bit indices packed in q, stored byte by byte (a
// packed 8-byte store tempts the compiler into partial-register shuffles that stall).
inline void readFour(uint8_t* out, const uint8_t* entry, uint64_t q) {
    out[0] = entry[q & 0xFFFF];
    out[1] = entry[(q >> 16) & 0xFFFF];
    out[2] = entry[(q >> 32) & 0xFFFF];
    out[3] = entry[q >> 48];
}

// The light's brightness at columns c..c+15 of the row at h, into brightness[c..c+15].
inline void sixteen(uint8_t* brightness, const uint8_t* h, int c, const uint8_t* entry, __m256i rx, __m256i ry) {
    const __m256i left = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + c - 1)));
    const __m256i right = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + c + 1)));
    const __m256i up = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + c - SCREEN_WIDTH)));
    const __m256i down = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + c + SCREEN_WIDTH)));
    const __m256i a = _mm256_abs_epi16(_mm256_sub_epi16(_mm256_sub_epi16(right, left), rx));
    const __m256i b = _mm256_abs_epi16(_mm256_sub_epi16(_mm256_sub_epi16(down, up), ry));
    const __m256i index = _mm256_sub_epi16(
        _mm256_sub_epi16(_mm256_set1_epi16(static_cast<int16_t>(LIGHT_CENTRE * 257)), _mm256_slli_epi16(b, 8)), a);
    const __m128i low = _mm256_castsi256_si128(index);
    const __m128i high = _mm256_extracti128_si256(index, 1);
    readFour(brightness + c, entry, static_cast<uint64_t>(_mm_cvtsi128_si64(low)));
    readFour(brightness + c + 4, entry, static_cast<uint64_t>(_mm_extract_epi64(low, 1)));
    readFour(brightness + c + 8, entry, static_cast<uint64_t>(_mm_cvtsi128_si64(high)));
    readFour(brightness + c + 12, entry, static_cast<uint64_t>(_mm_extract_epi64(high, 1)));
}

// brightness[] over the columns the light reaches on row r. Writes are idempotent, so the
// last step overlaps the one before instead of running a scalar tail.
void lightRow(uint8_t* brightness, const uint8_t* h, int row, const LightTable& table, LightPoint light) {
    const shade_rows::ColumnSpan span = shade_rows::litColumns(row, light);
    const int count = span.last - span.first + 1;
    if (count <= 0) return;
    const int16_t ry = static_cast<int16_t>((row - 1) - light.y);
    if (count < LANES) {
        alignas(64) uint16_t index[SCREEN_WIDTH];
        shade_rows::tableIndices(index, h, span, static_cast<int16_t>(span.first - light.x), ry);
        shade_rows::readTable(brightness, index, span, table);
        return;
    }
    const __m256i lane = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i ryv = _mm256_set1_epi16(ry);
    const int lastStep = span.last - LANES + 1;
    for (int c = span.first;; c += LANES) {
        if (c > lastStep) c = lastStep;
        const __m256i rx = _mm256_add_epi16(_mm256_set1_epi16(static_cast<int16_t>(c - light.x)), lane);
        sixteen(brightness, h, c, table.entry.data(), rx, ryv);
        if (c == lastStep) break;
    }
}

}  // namespace

bool shaderHasAvx2() { return __builtin_cpu_supports("avx2"); }

void shadeFrameAvx2(Surface& out, const Surface& heights, const LightTable& table, LightPoint first,
                    LightPoint second) {
    alignas(64) uint8_t bright1[SCREEN_WIDTH];
    alignas(64) uint8_t bright2[SCREEN_WIDTH];
    const __m256i limit = _mm256_set1_epi8(static_cast<char>(SHADE_LIMIT));
    const __m256i nine = _mm256_set1_epi8(OUT_OF_RANGE_BRIGHTNESS);
    const __m256i highNibble = _mm256_set1_epi8(static_cast<char>(0xF0));
    const __m256i lowNibble = _mm256_set1_epi8(0x0F);
    constexpr int LAST_STEP = SHADE_LAST_COLUMN - 32 + 1;
    for (int r = SHADE_FIRST_ROW; r <= SHADE_LAST_ROW; ++r) {
        const uint8_t* h = heights.data() + r * SCREEN_WIDTH;
        // A light out of range gives brightness 9: level 0 in either nibble. (Stored here
        // rather than by memset, whose call cost a sixth of the frame.)
        for (int k = 0; k < SCREEN_WIDTH; k += 32) {
            _mm256_store_si256(reinterpret_cast<__m256i*>(bright1 + k), nine);
            _mm256_store_si256(reinterpret_cast<__m256i*>(bright2 + k), nine);
        }
        lightRow(bright1, h, r, table, first);
        lightRow(bright2, h, r, table, second);
        uint8_t* outRow = out.data() + r * SCREEN_WIDTH;
        for (int c = SHADE_FIRST_COLUMN;; c += 32) {
            if (c > LAST_STEP) c = LAST_STEP;
            const __m256i i1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bright1 + c));
            const __m256i i2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bright2 + c));
            const __m256i colour = _mm256_add_epi8(_mm256_and_si256(i1, highNibble),
                                                   _mm256_and_si256(_mm256_srli_epi16(i2, 4), lowNibble));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(outRow + c), _mm256_min_epu8(colour, limit));
            if (c == LAST_STEP) break;
        }
    }
    clearBorder(out);
}
