// board_layout.h -- the board's settings and where each shows: the table of every line of
// both pages (position, lead, designed length, what it holds), the centring rule, and the
// records built from it. The build's check of board.cmake, the board files read at run
// time and the pages all place text by this one table.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "text/board.h"
#include "text/pages.h"

inline constexpr uint8_t SQUARE = 0xFE;  // code page 437: small filled square
inline constexpr uint8_t DOT = 0xF9;     // code page 437: small centred dot

// --- The settings -----------------------------------------------------------------------
// PAGE values are on a page only (any character of code page 437); ASCII values are also
// printed on the terminal in the farewell (printable ASCII without "$", where the
// farewell's text would end).
enum class SettingKind : uint8_t { Page, Ascii };

enum Setting : uint8_t {
    NAME,
    PAGE_A_4,
    PAGE_A_5,
    PAGE_A_6,
    PAGE_A_7,
    PAGE_A_8,
    MAIL,
    NODE,
    PAGE_A_12,
    PAGE_A_13,
    DIAL_1,
    DIAL_2,
    PAGE_B_2,
    WORLD_HQ,
    PAGE_B_4,
    POLISH_HQ_1,
    POLISH_HQ_2,
    POLISH_HQ_3,
    PAGE_B_8,
    DISTRO_1,
    DISTRO_2,
    DISTRO_3,
    DISTRO_4,
    MORE_1,
    MORE_2,
    PAGE_B_15,
    FAREWELL_3,
    FAREWELL_4,
    FAREWELL_NAME,
    AUTHOR,
    GROUP,
    SETTING_COUNT
};

struct BoardSetting {
    const char* name;   // as board.cmake and -D name it
    const char* key;    // as a board file names it
    const char* field;  // BoardData's member
    SettingKind kind;
    int names;  // how many names a list holds; 0 for one text
    int room;   // characters at most, for a text on no page (a page's room is its line's)
    const char* where;
    const char* defaultValue;  // UTF-8; a list's names separated by ";"
};

// The defaults are made up: the numbers use the unassigned country code +00 and the mail
// domain is an .invalid one.
inline constexpr std::array<BoardSetting, SETTING_COUNT> SETTINGS = {{
    {"BBSTRO_NAME", "name", "name", SettingKind::Page, 0, 0, "first page line 2 (the title) and farewell lines 1 and 2",
     "VeLMoRiNDe"},
    {"BBSTRO_PAGE_A_4", "page_a.line_4", "pageA4", SettingKind::Page, 0, 0, "first page line 4", ".[PoLaNd]."},
    {"BBSTRO_PAGE_A_5", "page_a.line_5", "pageA5", SettingKind::Page, 0, 0, "first page line 5", ".da BIG ScenE BBS."},
    {"BBSTRO_PAGE_A_6", "page_a.line_6", "pageA6", SettingKind::Page, 0, 0, "first page line 6",
     ".uP to  33.6oo user connect."},
    {"BBSTRO_PAGE_A_7", "page_a.line_7", "pageA7", SettingKind::Page, 0, 0, "first page line 7",
     ".1.5GB+  stuff on line PCB 15.2+."},
    {"BBSTRO_PAGE_A_8", "page_a.line_8", "pageA8", SettingKind::Page, 0, 0, "first page line 8",
     "Open  22.oo 8.oo cet"},
    {"BBSTRO_MAIL", "mail", "mail", SettingKind::Page, 0, 0, "first page line 9 (\"Email   \")",
     "sysop@bbstro.invalid"},
    {"BBSTRO_NODE", "node", "node", SettingKind::Page, 0, 0, "first page line 10 (\"FIDO.NET  \")", "2:999/999.0"},
    {"BBSTRO_PAGE_A_12", "page_a.line_12", "pageA12", SettingKind::Page, 0, 0, "first page line 12",
     "Sysop: JUV / TAVRE^GLIMMERON"},
    {"BBSTRO_PAGE_A_13", "page_a.line_13", "pageA13", SettingKind::Page, 0, 0, "first page line 13",
     "Sysop: BEX / TAVRE^OSTEL"},
    {"BBSTRO_DIAL_1", "dial_1", "dial1", SettingKind::Ascii, 0, 0, "first page line 15 (\"DiAL  [1]  \")",
     "+00 555 0100"},
    {"BBSTRO_DIAL_2", "dial_2", "dial2", SettingKind::Ascii, 0, 0,
     "first page line 16 (\"DiAL  [2]  \" ... \" - MIRROR\")", "+00 555 0199"},
    {"BBSTRO_PAGE_B_2", "page_b.line_2", "pageB2", SettingKind::Page, 0, 0, "second page line 2",
     "....WoRlD HQ FoR:...."},
    {"BBSTRO_WORLD_HQ", "world_hq", "worldHq", SettingKind::Page, 2, 0, "second page line 3", "NULL;VOID"},
    {"BBSTRO_PAGE_B_4", "page_b.line_4", "pageB4", SettingKind::Page, 0, 0, "second page line 4",
     "....PolisH HQ FoR:...."},
    {"BBSTRO_POLISH_HQ_1", "polish_hq_1", "polishHq1", SettingKind::Page, 4, 0, "second page line 5",
     "PIXEL FORGE;ACME;ZEROPAGE;ORB"},
    {"BBSTRO_POLISH_HQ_2", "polish_hq_2", "polishHq2", SettingKind::Page, 4, 0, "second page line 6",
     "MODE X;CRT KIDS;DITHER;VECTRAL"},
    {"BBSTRO_POLISH_HQ_3", "polish_hq_3", "polishHq3", SettingKind::Page, 3, 0, "second page line 7",
     "SCANLINE;COPPERBAR;RASTER"},
    {"BBSTRO_PAGE_B_8", "page_b.line_8", "pageB8", SettingKind::Page, 0, 0, "second page line 8",
     "....DistrO SitE FoR:...."},
    {"BBSTRO_DISTRO_1", "distro_1", "distro1", SettingKind::Page, 4, 0, "second page line 9",
     "BLITTER;PLASMA CREW;SINUS;FRACTALS"},
    {"BBSTRO_DISTRO_2", "distro_2", "distro2", SettingKind::Page, 4, 0, "second page line 10",
     "MOIRE;TWISTER;STARFIELD INC;LOOPHOLE"},
    {"BBSTRO_DISTRO_3", "distro_3", "distro3", SettingKind::Page, 5, 0, "second page line 11",
     "GOURAUD;PHONG;VOXEL SPACE;TEXEL;MIPMAP"},
    {"BBSTRO_DISTRO_4", "distro_4", "distro4", SettingKind::Page, 5, 0, "second page line 12",
     "ROTOZOOM;FIREFX;WATER;TUNNEL;METABALLS"},
    {"BBSTRO_MORE_1", "more_1", "more1", SettingKind::Page, 3, 0, "second page line 13", "BITPLANE;SPRITE;HAM6"},
    {"BBSTRO_MORE_2", "more_2", "more2", SettingKind::Page, 3, 0, "second page line 14", "PALETTE;GLYPH;KERNEL"},
    {"BBSTRO_PAGE_B_15", "page_b.line_15", "pageB15", SettingKind::Page, 0, 0, "second page line 15",
     ".DoNt MiSs ThE OpPorTuNiTy Of YoUr LIFE."},
    {"BBSTRO_FAREWELL_3", "farewell_3", "farewell3", SettingKind::Ascii, 0, 79, "farewell line 3",
     ".CoDeD By QiRoB/TAVRE^Hesk."},
    {"BBSTRO_FAREWELL_4", "farewell_4", "farewell4", SettingKind::Ascii, 0, 79, "farewell line 4",
     ".DoNt MiSs ThE OpPorTuNiTy Of YoUr LIFE....CALL NOW!"},
    {"BBSTRO_FAREWELL_NAME", "farewell_name", "farewellName", SettingKind::Ascii, 0, 29,
     "the name in farewell lines 1 and 2", ""},
    {"BBSTRO_AUTHOR", "author", "author", SettingKind::Page, 0, 20, "the ANSI picture's author (SAUCE)", ""},
    {"BBSTRO_GROUP", "group", "group", SettingKind::Page, 0, 20, "the ANSI picture's group (SAUCE)", ""},
}};

// A farewell line and the space after it fill at most one row of an 80-column text screen.
inline constexpr int FAREWELL_ROOM = 79;

// The ASCII form of a code page 437 character in the farewell, which the terminal prints
// as ASCII: itself for printable ASCII but "$" (the farewell's end), the letters with
// accents without them (umlauts and the sharp s as German writes them without: "ae",
// "ss"), nullptr for a character with no such form.
constexpr const char* asciiOfCp437(uint8_t code) {
    constexpr const char* ASCII[] = {
        " ", "!", "\"", "#",  nullptr, "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/", "0", "1", "2",
        "3", "4", "5",  "6",  "7",     "8", "9", ":", ";", "<", "=", ">", "?", "@", "A", "B", "C", "D", "E",
        "F", "G", "H",  "I",  "J",     "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X",
        "Y", "Z", "[",  "\\", "]",     "^", "_", "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k",
        "l", "m", "n",  "o",  "p",     "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~"};
    constexpr const char* LETTERS[] = {"C",     "ue",    "e", "a", "ae", "a",  "a",  "c",     "e",     "e",
                                       "e",     "i",     "i", "i", "Ae", "A",  "E",  "ae",    "AE",    "o",
                                       "oe",    "o",     "u", "u", "y",  "Oe", "Ue", nullptr, nullptr, nullptr,
                                       nullptr, nullptr, "a", "i", "o",  "u",  "n",  "N"};
    if (code >= 0x20 && code < 0x7F) return ASCII[code - 0x20];
    if (code >= 0x80 && code <= 0xA5) return LETTERS[code - 0x80];
    if (code == 0xE1) return "ss";
    if (code == 0xFF) return " ";
    return nullptr;
}

// The name as the farewell prints it, a piece at a time to `put`: farewellName, or else
// the name's ASCII form (asciiOfCp437 of each character; "?" for one with none, which the
// check refuses). The farewell's writer and the check of its length both spell it so.
template <typename Put>
constexpr void spellFarewellName(const BoardData& board, Put&& put) {
    if (*board.farewellName) return put(board.farewellName);
    for (const char* c = board.name; *c; ++c) {
        const char* form = asciiOfCp437(static_cast<uint8_t>(*c));
        put(form ? form : "?");
    }
}

// The values of a setting in a board: one text, or a list's names.
constexpr std::span<const char* const> valuesOf(const BoardData& b, Setting s) {
    switch (s) {
        case NAME:
            return {&b.name, 1};
        case PAGE_A_4:
            return {&b.pageA4, 1};
        case PAGE_A_5:
            return {&b.pageA5, 1};
        case PAGE_A_6:
            return {&b.pageA6, 1};
        case PAGE_A_7:
            return {&b.pageA7, 1};
        case PAGE_A_8:
            return {&b.pageA8, 1};
        case MAIL:
            return {&b.mail, 1};
        case NODE:
            return {&b.node, 1};
        case PAGE_A_12:
            return {&b.pageA12, 1};
        case PAGE_A_13:
            return {&b.pageA13, 1};
        case DIAL_1:
            return {&b.dial1, 1};
        case DIAL_2:
            return {&b.dial2, 1};
        case PAGE_B_2:
            return {&b.pageB2, 1};
        case WORLD_HQ:
            return b.worldHq;
        case PAGE_B_4:
            return {&b.pageB4, 1};
        case POLISH_HQ_1:
            return b.polishHq1;
        case POLISH_HQ_2:
            return b.polishHq2;
        case POLISH_HQ_3:
            return b.polishHq3;
        case PAGE_B_8:
            return {&b.pageB8, 1};
        case DISTRO_1:
            return b.distro1;
        case DISTRO_2:
            return b.distro2;
        case DISTRO_3:
            return b.distro3;
        case DISTRO_4:
            return b.distro4;
        case MORE_1:
            return b.more1;
        case MORE_2:
            return b.more2;
        case PAGE_B_15:
            return {&b.pageB15, 1};
        case FAREWELL_3:
            return {&b.farewell3, 1};
        case FAREWELL_4:
            return {&b.farewell4, 1};
        case FAREWELL_NAME:
            return {&b.farewellName, 1};
        case AUTHOR:
            return {&b.author, 1};
        case GROUP:
            return {&b.group, 1};
        case SETTING_COUNT:
            break;
    }
    return {};
}
constexpr std::span<const char*> valuesOf(BoardData& b, Setting s) {
    const std::span<const char* const> v = valuesOf(static_cast<const BoardData&>(b), s);
    return {const_cast<const char**>(v.data()), v.size()};
}

// --- The lines of both pages ------------------------------------------------------------
//   Blank: an empty line of `trail` spaces.
//   Centred: prefix, value and suffix as one text, designed with `lead` spaces before a
//     text of `length` characters; another text keeps the designed centre (centredLead).
//   After: `lead` spaces, the prefix, the value, the suffix.
//   Joined: the names joined by ".", in a field of `length` characters after `lead`.
//   Boxed: the names each between spaces and `mark`s, in a field of `length` characters.
// `trail` spaces end each record (they draw nothing, but keep its designed length).
enum class LineForm : uint8_t { Blank, Centred, After, Joined, Boxed };

struct PageLine {
    LineForm form;
    int x, y, lead, length, trail;
    int setting;  // what the line shows (-1: nothing of the board's)
    const char* prefix = "";
    const char* suffix = "";
    uint8_t mark = 0;
};

inline constexpr int PAGE_LINE_COUNT = PAGE_A_LINES + PAGE_B_LINES;

inline constexpr std::array<PageLine, PAGE_LINE_COUNT> PAGE_LINES = {{
    // pageA
    {LineForm::Blank, 10, 11, 0, 0, 40, -1},
    {LineForm::Centred, 10, 11, 9, 20, 11, NAME, ".\xFE ", " BBS \xFE."},
    {LineForm::Blank, 10, 22, 0, 0, 40, -1},
    {LineForm::Centred, 10, 33, 13, 10, 17, PAGE_A_4},
    {LineForm::Centred, 10, 44, 8, 18, 13, PAGE_A_5},
    {LineForm::Centred, 10, 55, 3, 28, 9, PAGE_A_6},
    {LineForm::Centred, 10, 66, 2, 33, 5, PAGE_A_7},
    {LineForm::Centred, 10, 77, 7, 20, 13, PAGE_A_8},
    {LineForm::After, 10, 88, 7, 0, 3, MAIL, "Email   "},
    {LineForm::After, 10, 99, 7, 0, 12, NODE, "FIDO.NET  "},
    {LineForm::Blank, 10, 110, 0, 0, 39, -1},
    {LineForm::Centred, 10, 121, 8, 28, 10, PAGE_A_12},
    {LineForm::Centred, 10, 132, 8, 24, 10, PAGE_A_13},
    {LineForm::Blank, 10, 143, 0, 0, 40, -1},
    {LineForm::After, 10, 154, 4, 0, 0, DIAL_1, "DiAL  [1]  "},
    {LineForm::After, 10, 165, 4, 0, 0, DIAL_2, "DiAL  [2]  ", " - MIRROR"},
    // pageB
    {LineForm::Blank, 10, 0, 0, 0, 38, -1},
    {LineForm::Centred, 10, 22, 9, 21, 11, PAGE_B_2},
    {LineForm::Boxed, 10, 33, 12, 15, 9, WORLD_HQ, "", "", DOT},
    {LineForm::Centred, 10, 44, 8, 22, 2, PAGE_B_4},
    {LineForm::Joined, 10, 55, 4, 29, 1, POLISH_HQ_1},
    {LineForm::Joined, 10, 66, 4, 30, 0, POLISH_HQ_2},
    {LineForm::Joined, 10, 77, 6, 25, 1, POLISH_HQ_3},
    {LineForm::Centred, 10, 88, 7, 24, 2, PAGE_B_8},
    {LineForm::Joined, 10, 99, 2, 34, 11, DISTRO_1},
    {LineForm::Joined, 0, 110, 1, 36, 0, DISTRO_2},
    {LineForm::Joined, 0, 121, 1, 38, 4, DISTRO_3},
    {LineForm::Joined, 0, 132, 1, 38, 25, DISTRO_4},
    {LineForm::Boxed, 10, 154, 5, 28, 5, MORE_1, "", "", SQUARE},
    {LineForm::Boxed, 10, 165, 5, 28, 5, MORE_2, "", "", SQUARE},
    {LineForm::Centred, 0, 187, 0, 40, 2, PAGE_B_15},
}};

// The line of the pages a setting shows on, -1 for one that only the farewell prints.
constexpr int pageLineOf(Setting s) {
    for (int i = 0; i < PAGE_LINE_COUNT; ++i)
        if (PAGE_LINES[i].setting == s) return i;
    return -1;
}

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

// How many characters the names of a list take in their field: joined by "." or each
// between spaces and marks.
constexpr int namesLength(const PageLine& line, std::span<const char* const> names) {
    int used = 0;
    for (const char* n : names) used += textLength(n);
    const int count = static_cast<int>(names.size());
    return line.form == LineForm::Joined ? used + count - 1 : used + 1 + 3 * count;
}
