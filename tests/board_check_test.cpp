// board_check_test.cpp -- the check of a board's values, as tables of cases: every limit of
// every setting at and one past its edge, the characters each kind of value takes, lists of
// names, the names suggested for misspelt ones, code page 437 and UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "text/board_check.h"
#include "text/cp437.h"

namespace {

std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// The faults of the default board with one setting changed.
std::vector<BoardFault> check(Setting s, std::vector<std::string> value, Board* out = nullptr) {
    BoardValues values = defaultBoardValues();
    values.values[s] = std::move(value);
    Board board;
    std::vector<BoardFault> faults = checkBoard(values, romFont8x8(), board);
    if (out) *out = board;
    return faults;
}

struct Case {
    Setting setting;
    std::vector<std::string> value;
    std::string rule;  // a part of the rule said, "" for accepted
};

void expectCase(const Case& c) {
    const std::vector<BoardFault> faults = check(c.setting, c.value);
    std::string said;
    for (const BoardFault& f : faults) said += std::string(SETTINGS[f.setting].name) + ": " + f.rule + "\n";
    if (c.rule.empty()) {
        EXPECT_TRUE(faults.empty()) << said;
        return;
    }
    ASSERT_EQ(faults.size(), 1u) << SETTINGS[c.setting].name << " " << (c.value.empty() ? "" : c.value[0]) << said;
    EXPECT_EQ(faults[0].setting, c.setting);
    EXPECT_NE(faults[0].rule.find(c.rule), std::string::npos) << "expected '" << c.rule << "' in\n" << said;
}

TEST(BoardCheck, TheDefaultsAreAccepted) {
    Board board;
    EXPECT_TRUE(checkBoard(defaultBoardValues(), romFont8x8(), board).empty());
    EXPECT_EQ(std::string(board.data().name), "VeLMoRiNDe");
    EXPECT_EQ(std::string(board.data().distro2[2]), "STARFIELD INC");
}

// Every line of text at its room in "W" (ink up to its seventh column, so the shadow of a
// "W" in the 39th cell of a line at x = 10 reaches column 321) and one past it: the rooms
// board.cmake and the README give.
TEST(BoardCheck, EveryLineAtItsRoomAndOnePast) {
    const std::pair<Setting, int> rooms[] = {{NAME, 29},      {PAGE_A_4, 38},  {PAGE_A_5, 38}, {PAGE_A_6, 38},
                                             {PAGE_A_7, 38},  {PAGE_A_8, 38},  {MAIL, 23},     {NODE, 21},
                                             {PAGE_A_12, 33}, {PAGE_A_13, 37}, {DIAL_1, 23},   {DIAL_2, 14},
                                             {PAGE_B_2, 38},  {PAGE_B_4, 38},  {PAGE_B_8, 38}, {PAGE_B_15, 40}};
    for (const auto& [s, room] : rooms) {
        SCOPED_TRACE(SETTINGS[s].name);
        EXPECT_EQ(roomOf(s, romFont8x8()), s == PAGE_B_15 ? 39 : room);
        if (s == PAGE_B_15) continue;  // at x = 0 a "W" in the 40th cell fits: below
        expectCase({s, {repeat("W", room)}, ""});
        expectCase({s, {repeat("W", room + 1)}, std::to_string(room + 1) + " characters, 1 too many:"});
    }
}

TEST(BoardCheck, TableOfValues) {
    const std::string block = "\xE2\x96\x88";  // U+2588, a full block
    const std::string nbsp = "\xC2\xA0";       // U+00A0, code page 437's blank 0xFF
    const Case cases[] = {
        // The check knows the font: a narrow last character (a full stop has no ink in its
        // two rightmost columns) may stand one cell further, as the designed slogan does.
        {PAGE_B_15, {".DoNt MiSs ThE OpPorTuNiTy Of YoUr LIFE."}, ""},
        {PAGE_B_15, {repeat(block, 39)}, ""},
        {PAGE_B_15, {repeat(block, 40)}, "40 characters, 1 too many: second page line 15"},
        {PAGE_B_15, {".DoNt MiSs ThE OpPorTuNiTy Of YoUr LIFEW"}, ""},
        {PAGE_B_15, {repeat(".DoNt MiSs ThE OpPorTuNiTy Of YoUr LIFE", 1) + block}, "40 characters, 1 too many"},
        {PAGE_A_4, {repeat("W", 38) + "."}, ""},
        {PAGE_A_4, {repeat("W", 38) + ".."}, "40 characters, 2 too many"},
        {DIAL_2, {"+00 555 0100 99"}, "15 characters, 1 too many: first page line 16"},
        {PAGE_A_4,
         {repeat("W", 39)},
         "has room for 38 before the text runs off the right edge of the picture (at position 39 of the line the text "
         "or its shadow would reach column 321; the picture ends at 319)"},
        // Only the first 50 characters of a line are drawn: one past them is refused even
        // where nothing before it draws.
        {PAGE_A_4, {repeat("W", 1) + repeat(nbsp, 49)}, ""},
        {PAGE_A_4,
         {repeat("W", 1) + repeat(nbsp, 49) + "W"},
         "first page line 4: a character stands at position 51 of the line, and only the first 50 are drawn"},
        // Farewell lines: 79 characters and the space after them fill an 80-column row.
        {FAREWELL_3, {repeat("W", 79)}, ""},
        {FAREWELL_4, {repeat("W", 79)}, ""},
        {FAREWELL_3, {repeat("W", 80)}, "80 characters, 1 too many: farewell line 3 and the space after it"},
        {FAREWELL_4, {repeat("W", 80)}, "80 characters, 1 too many: farewell line 4"},
        // Lists: the count, empty names, spaces around each name dropped.
        {WORLD_HQ, {"NULL"}, "second page line 3 takes 2 names, not 1"},
        {WORLD_HQ, {}, "takes 2 names, not 0"},
        {POLISH_HQ_3, {"A", "", "B"}, "name 2 of second page line 7 is empty"},
        {POLISH_HQ_3, {"A", "   ", "B"}, "name 2 of second page line 7 is empty"},
        {WORLD_HQ, {" AB ", " CD"}, ""},
        // Characters, by kind: "$" ends the farewell text.
        {MAIL, {"cash$@bbs.invalid"}, ""},
        {PAGE_A_4,
         {"price \xE2\x82\xAC"
          "5"},
         "character 7 (\"\xE2\x82\xAC\", U+20AC) is not in code page 437"},
        {MORE_1, {"A", "\xE2\x82\xAC", "C"}, "name 2: character 1 (\"\xE2\x82\xAC\", U+20AC) is not in code page 437"},
        {MAIL, {"a\tb"}, "character 2 is the control character U+0009"},
        {NODE, {"2:1\x7F"}, "character 4 is the control character U+007F"},
        {PAGE_B_2,
         {"a\xC2\x85"
          "b"},
         "character 2 is the control character U+0085"},
        {PAGE_B_4, {"ab\xFF"}, "character 3 is not valid UTF-8"},
        {PAGE_B_4, {"ab\xC3"}, "character 3 is not valid UTF-8"},
        {PAGE_B_4, {"\xE0\x80\xAE"}, "character 1 is not valid UTF-8"},  // an overlong "."
        {PAGE_A_5, {"\xF0\x9F\x98\x80"}, "(\"\xF0\x9F\x98\x80\", U+1F600) is not in code page 437"},
        // The name is on the page in code page 437, and the farewell prints its ASCII form
        // (or farewell_name's): a German or Polish sysop's name is no fault.
        {NAME, {"F\xC3\xB6rde"}, ""},
        {NAME, {"\xC3\x85land \xC3\xA9t\xC3\xA9"}, ""},
        {NAME,
         {"\xE2\x98\xBA"
          "x"},
         "character 1 (\"\xE2\x98\xBA\", U+263A) has no ASCII form for the farewell"},
        {NAME, {"AB$C"}, "may not contain \"$\" where the farewell prints it"},
        {NAME, {repeat("W", 30)}, "30 characters, 1 too many"},
        {FAREWELL_NAME, {repeat("W", 29)}, ""},
        {FAREWELL_NAME,
         {repeat("W", 30)},
         "30 characters, 1 too many: the name in farewell lines 1 and 2 takes at most 29"},
        {DIAL_1, {repeat("9", 23)}, ""},
        // SAUCE fields of the ANSI picture: code page 437, at most 20 characters.
        {AUTHOR, {"J\xC3\xBCrgen"}, ""},
        {AUTHOR, {repeat("a", 20)}, ""},
        {GROUP, {repeat("g", 21)}, "21 characters, 1 too many: the ANSI picture's group (SAUCE) takes at most 20"},
        {GROUP, {"\xE2\x82\xAC"}, "is not in code page 437"},
        // Empty values: a blank line on the page.
        {PAGE_A_4, {""}, ""},
        {PAGE_A_5, {"   "}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << SETTINGS[c.setting].name << " " << (c.value.empty() ? "" : c.value[0]));
        expectCase(c);
    }
    for (Setting s : {DIAL_1, DIAL_2, FAREWELL_3, FAREWELL_4, FAREWELL_NAME}) {
        SCOPED_TRACE(SETTINGS[s].name);
        expectCase({s, {"AB$C"}, "may not contain \"$\": the farewell text ends at the first \"$\""});
        expectCase({s,
                    {"Sys\xC3\xB6p"},
                    "character 4 (\"\xC3\xB6\", U+00F6) is not printable ASCII: this value is printed on the "
                    "terminal in the farewell"});
    }
}

// Every list of names at its field's width and one past it, and with one name too many.
TEST(BoardCheck, EveryListAtItsFieldAndOnePast) {
    for (int s = 0; s < SETTING_COUNT; ++s) {
        const BoardSetting& setting = SETTINGS[s];
        if (!setting.names) continue;
        SCOPED_TRACE(setting.name);
        const PageLine& line = PAGE_LINES[pageLineOf(static_cast<Setting>(s))];
        const int count = setting.names;
        // The first name takes what the other names (one letter each) and the marks leave.
        const int first =
            line.form == LineForm::Joined ? line.length - 2 * (count - 1) : line.length - 1 - 3 * count - (count - 1);
        std::vector<std::string> names(count, "N");
        names[0] = repeat("W", first);
        expectCase({static_cast<Setting>(s), names, ""});
        names[0] += "W";
        expectCase({static_cast<Setting>(s), names,
                    "take " + std::to_string(line.length + 1) + " characters, 1 too many for the field of " +
                        std::to_string(line.length)});
        names[0].pop_back();
        names.push_back("N");
        expectCase({static_cast<Setting>(s), names, "takes " + std::to_string(count) + " names, not"});
    }
}

// Page text is code page 437 typed in UTF-8, each character to its byte.
TEST(BoardCheck, CharactersBecomeTheirCodePage437Bytes) {
    const struct {
        Setting setting;
        std::vector<std::string> value;
        std::vector<std::string> bytes;
    } cases[] = {
        {PAGE_A_4,
         {"\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93\xE2\x96\x88 \xE2\x96\xA0 \xC2\xB7 \xE2\x88\x99 \xE2\x98\xBA "
          "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xC3\xA9"},
         {"\xB0\xB1\xB2\xDB \xFE \xFA \xF9 \x01 \xC9\xCD\xBB \x82"}},
        {DISTRO_1, {"\xC3\x84RGER", "\xC3\x96", "\xC3\x9F", "\xC2\xB5"}, {"\x8ERGER", "\x99", "\xE1", "\xE6"}},
        {DISTRO_1, {"\xCE\xB2", "\xCE\xBC", "\xE2\x8C\x82", "x"}, {"\xE1", "\xE6", "\x7F", "x"}},
        {WORLD_HQ, {" AB ", " CD"}, {"AB", "CD"}},
        {PAGE_A_6, {"  x  "}, {"x"}},
        {MAIL, {"a\"b\\c"}, {"a\"b\\c"}},
    };
    for (const auto& c : cases) {
        Board board;
        EXPECT_TRUE(check(c.setting, c.value, &board).empty());
        EXPECT_EQ(board.bytes[c.setting], c.bytes) << SETTINGS[c.setting].name;
    }
}

TEST(Cp437, EveryByteRoundTripsThroughUnicode) {
    for (int b = 1; b < 256; ++b) {
        const char32_t c = unicodeOfCp437(static_cast<uint8_t>(b));
        EXPECT_EQ(cp437OfUnicode(c), b) << b;
        std::string utf8;
        appendUtf8(utf8, c);
        char32_t back = 0;
        EXPECT_EQ(readUtf8(utf8, 0, back), static_cast<int>(utf8.size()));
        EXPECT_EQ(back, c);
    }
    EXPECT_EQ(cp437OfUnicode(0x20AC), -1);  // the euro sign
    EXPECT_EQ(cp437OfUnicode(0), -1);
}

TEST(BoardCheck, NearestNames) {
    const std::pair<const char*, const char*> cmake[] = {{"BBSTRO_MIAL", "BBSTRO_MAIL"},
                                                         {"BBSTRO_PAGE_B15", "BBSTRO_PAGE_B_15"},
                                                         {"bbstro_farewell_4", "BBSTRO_FAREWELL_4"},
                                                         {"bbstro_mail", "BBSTRO_MAIL"}};
    for (const auto& [given, near] : cmake) EXPECT_STREQ(nearestName(given, NameSet::CmakeNames), near);
    const std::pair<const char*, const char*> keys[] = {
        {"nmae", "name"}, {"page_a.line5", "page_a.line_5"}, {"DIAL_1", "dial_1"}, {"polish_hq1", "polish_hq_1"}};
    for (const auto& [given, near] : keys) EXPECT_STREQ(nearestName(given, NameSet::FileKeys), near);
}

// board_data.h: C++ string literals with quotes and backslashes escaped and other bytes
// in octal (never \x, which would run into the next character).
TEST(BoardCheck, HeaderLiterals) {
    BoardValues values = defaultBoardValues();
    values.values[MAIL] = {"a\"b\\c"};
    values.values[PAGE_A_8] = {
        "\xE2\x96\xA0"
        "A"};
    values.values[WORLD_HQ] = {"AB", "CD"};
    Board board;
    ASSERT_TRUE(checkBoard(values, romFont8x8(), board).empty());
    const std::string header = boardDataHeader(board);
    for (const char* part : {".mail = \"a\\\"b\\\\c\",", ".pageA8 = \"\\376A\",", ".worldHq = {\"AB\", \"CD\"},"})
        EXPECT_NE(header.find(part), std::string::npos) << part << "\n" << header;
}

}  // namespace
