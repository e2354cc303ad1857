// shade_avx2.cpp -- the shader with AVX2: sixteen pixels a step, the two table reads of
// each pixel done by vector gathers. Compiled with -mavx2; called only after the
// processor has been asked (shaderHasAvx2).
#include <immintrin.h>

#include <cstring>

#include "render/shade.h"
#include "render/shade_rows.h"

namespace {

constexpr int LANES = 16;

// The light's brightness for the 16 pixels at columns c..c+15 of the row at h.
inline __m128i lightVector(const uint8_t* h, int c, const LightTable& table, LightPoint light, int ry) {
    const __m256i left = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + c - 1)));
    const __m256i right = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + c + 1)));
    const __m256i up =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + c - SCREEN_WIDTH)));
    const __m256i down =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + c + SCREEN_WIDTH)));
    const __m256i nx = _mm256_sub_epi16(right, left);
    const __m256i ny = _mm256_sub_epi16(down, up);
    const __m256i lane = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i rx = _mm256_add_epi16(_mm256_set1_epi16(static_cast<int16_t>(c - light.x)), lane);
    const __m256i a = _mm256_abs_epi16(_mm256_sub_epi16(nx, rx));
    const __m256i b = _mm256_abs_epi16(_mm256_sub_epi16(ny, _mm256_set1_epi16(static_cast<int16_t>(ry))));
    // (128 - b)*256 + (128 - a) in 16-bit lanes: the wrap modulo 65,536 comes for free.
    const __m256i index = _mm256_sub_epi16(
        _mm256_sub_epi16(_mm256_set1_epi16(static_cast<int16_t>(LIGHT_CENTRE * 257)), _mm256_slli_epi16(b, 8)), a);
    const int* base = reinterpret_cast<const int*>(table.entry.data());
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i g0 = _mm256_and_si256(
        _mm256_i32gather_epi32(base, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(index)), 1), byteMask);
    const __m256i g1 = _mm256_and_si256(
        _mm256_i32gather_epi32(base, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(index, 1)), 1), byteMask);
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(g0, g1), 0xD8);
    return _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
}

// Writes the light's brightness, masked to its nibble, into levels[] over the columns it
// reaches. Writes are idempotent, so the last step overlaps the one before instead of
// running a scalar tail.
void lightRow(uint8_t* levels, const uint8_t* h, int row, const LightTable& table, LightPoint light,
              bool highNibble) {
    const ColumnSpan span = litColumns(row, light);
    const int ry = (row - 1) - light.y;
    const int count = span.last - span.first + 1;
    if (count <= 0) return;
    if (count < LANES) {
        for (int c = span.first; c <= span.last; ++c) {
            const uint8_t i = lightAt(table, h[c + 1] - h[c - 1], h[c + SCREEN_WIDTH] - h[c - SCREEN_WIDTH],
                                      c - light.x, ry);
            levels[c] = static_cast<uint8_t>(highNibble ? (i & 0xF0) : (i >> 4));
        }
        return;
    }
    const __m128i nibble = _mm_set1_epi8(static_cast<char>(highNibble ? 0xF0 : 0x0F));
    for (int c = span.first;; c += LANES) {
        if (c > span.last - LANES + 1) c = span.last - LANES + 1;
        __m128i v = lightVector(h, c, table, light, ry);
        if (!highNibble) v = _mm_srli_epi16(v, 4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(levels + c), _mm_and_si128(v, nibble));
        if (c == span.last - LANES + 1) break;
    }
}

}  // namespace

bool shaderHasAvx2() { return __builtin_cpu_supports("avx2"); }

void shadeFrameAvx2(Surface& out, const Surface& heights, const LightTable& table, LightPoint first,
                    LightPoint second) {
    alignas(32) uint8_t high[SCREEN_WIDTH];
    alignas(32) uint8_t low[SCREEN_WIDTH];
    const __m256i limit = _mm256_set1_epi8(static_cast<char>(SHADE_LIMIT));
    constexpr int SHADED = SHADE_LAST_COLUMN - SHADE_FIRST_COLUMN + 1;  // 318
    for (int r = SHADE_FIRST_ROW; r <= SHADE_LAST_ROW; ++r) {
        const uint8_t* h = heights.data() + r * SCREEN_WIDTH;
        std::memset(high, 0, sizeof high);
        std::memset(low, 0, sizeof low);
        lightRow(high, h, r, table, first, true);
        lightRow(low, h, r, table, second, false);
        uint8_t* outRow = out.data() + r * SCREEN_WIDTH;
        for (int c = SHADE_FIRST_COLUMN;; c += 32) {
            if (c > SHADE_FIRST_COLUMN + SHADED - 32) c = SHADE_FIRST_COLUMN + SHADED - 32;
            const __m256i sum = _mm256_add_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(high + c)),
                                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(low + c)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(outRow + c), _mm256_min_epu8(sum, limit));
            if (c == SHADE_FIRST_COLUMN + SHADED - 32) break;
        }
    }
    clearBorder(out);
}
