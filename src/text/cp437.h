// cp437.h -- code page 437, the character set of the show's font: the Unicode character of
// each byte and back, and the reading of UTF-8 text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The Unicode character byte `code` draws in code page 437 (0x20..0x7E are ASCII; bytes
// below 0x20 and 0x7F are the font's pictures: smileys, suits, arrows, a house).
char32_t unicodeOfCp437(uint8_t code);

// The ASCII character that looks most like the picture of byte `code` 0x10..0x1F (an
// arrow as '>', a triangle as '^'), for a line where those bytes would be controls; 0
// for any other byte.
char lookAlikeOfCp437(uint8_t code);

// The code page 437 byte that draws `c`, or -1 when the font has none. Printable ASCII maps
// to itself, the pictures of bytes 0x01..0x1F and 0x7F to their bytes; U+00A0 is 0xFF.
// Two Greek letters are also taken for the bytes that draw them (beta as 0xE1, mu as 0xE6).
int cp437OfUnicode(char32_t c);

// Reads the UTF-8 character at `at`: its code in `c` and its length in bytes, or 0 when
// the bytes there are not a valid UTF-8 character (a stray continuation byte, a truncated
// sequence, an overlong form, a surrogate, or past U+10FFFF).
int readUtf8(std::string_view text, std::size_t at, char32_t& c);

// `c` written in UTF-8 into `bytes`: the number of bytes, 1 to 4. The one UTF-8 encoder;
// `c` is a Unicode character (at most U+10FFFF, no surrogate).
int utf8Of(char32_t c, char (&bytes)[4]);

// `c` written in UTF-8, appended to `out`.
void appendUtf8(std::string& out, char32_t c);

// Code page 437 bytes as UTF-8 text (each byte its character).
std::string utf8OfCp437(std::string_view bytes);
