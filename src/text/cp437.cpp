// cp437.cpp -- code page 437's characters and UTF-8.
#include "text/cp437.h"

#include <array>

namespace {

// Bytes 0x80..0xFF.
constexpr std::array<char16_t, 128> HIGH = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Bytes 0x00..0x1F (0x00 draws nothing and ends a record: no character maps to it).
constexpr std::array<char16_t, 32> LOW = {0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                          0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                          0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                          0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

constexpr char16_t HOUSE = 0x2302;  // byte 0x7F

}  // namespace

char lookAlikeOfCp437(uint8_t code) {
    // Sixteen characters, indexed by code - 0x10: byte 0x1A takes index 10, '>'.
    static constexpr char LOOK_ALIKE[] = "><|!PS-|^v><L-^v";  // 0x10..0x1F
    return code >= 0x10 && code < 0x20 ? LOOK_ALIKE[code - 0x10] : '\0';
}

// Every byte has a result, and the ranges are tested in ascending order so that each table index
// stays in bounds. Byte 0 gives U+0000, which cp437OfUnicode does not map back.
char32_t unicodeOfCp437(uint8_t code) {
    if (code < 0x20) return LOW[code];
    if (code < 0x7F) return code;
    if (code == 0x7F) return HOUSE;
    return HIGH[code - 0x80];
}

int cp437OfUnicode(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
    // A 0 in a record would end it early, so U+0000 is refused here, and the search of LOW starts
    // at 1.
    if (c == 0) return -1;
    // These two are in neither table, so they don't survive a round trip: 0xE1 reads back as
    // U+00DF and 0xE6 as U+00B5.
    if (c == 0x03B2) return 0xE1;  // beta, drawn as the sharp s
    if (c == 0x03BC) return 0xE6;  // mu, drawn as the micro sign
    if (c == HOUSE) return 0x7F;
    for (int i = 1; i < 32; ++i)
        if (LOW[i] == c) return i;
    // The index plus 0x80 is the byte: U+00E9 is found at index 2 and gives 0x82.
    for (int i = 0; i < 128; ++i)
        if (HIGH[i] == c) return 0x80 + i;
    return -1;
}

// The caller must keep `at` below text.size(), since the first byte is read before any length
// check. `c` is written only on success.
int readUtf8(std::string_view text, std::size_t at, char32_t& c) {
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t b0 = byte(at);
    int more = 0;
    char32_t code = 0, least = 0;
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms. `least` is the
    // smallest code that needs this length.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        more = 1, code = b0 & 0x1F, least = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        more = 2, code = b0 & 0x0F, least = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        more = 3, code = b0 & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // at + more is the index of the sequence's last byte, so it must lie inside the text before
    // the loop reads it.
    if (at + more >= text.size()) return 0;
    for (int k = 1; k <= more; ++k) {
        const uint8_t b = byte(at + k);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 =
        // 0xE9.
        code = (code << 6) | (b & 0x3F);
    }
    // The lead byte alone can't rule these out: E0 80 80 decodes to 0, below 0x800, and F4 90 80
    // 80 to 0x110000.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    c = code;
    return 1 + more;
}

// No terminator is written, and bytes past the returned length are left untouched. U+2302 becomes
// E2 8C 82.
int utf8Of(char32_t c, char (&bytes)[4]) {
    if (c < 0x80) {
        bytes[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | (c >> 12));
        bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    bytes[0] = static_cast<char>(0xF0 | (c >> 18));
    bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

void appendUtf8(std::string& out, char32_t c) {
    char bytes[4];
    // The length is passed explicitly, so U+0000 is appended as one zero byte.
    out.append(bytes, static_cast<std::size_t>(utf8Of(c, bytes)));
}

// A zero byte doesn't stop the conversion, and the result can be up to three times as long as the
// input.
std::string utf8OfCp437(std::string_view bytes) {
    std::string out;
    for (char b : bytes) appendUtf8(out, unicodeOfCp437(static_cast<uint8_t>(b)));
    return out;
}
