// board_check_test.cpp -- the check of a board's values, as tables of cases: every limit of
// every setting at and one past its edge, the characters each kind of value takes, lists of
// names, the names suggested for misspelt ones, code page 437 and UTF-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "driver/farewell.h"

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
        {AUTHOR, {repeat("a", 21)}, "21 characters, 1 too many: the ANSI picture's author (SAUCE) takes at most 20"},
        {GROUP, {repeat("g", 20)}, ""},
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

// The farewell's first two lines, ".NAME BBS [K] NUMBER.", composed from the name's ASCII
// form (each "\xC3\x9F" -- the sharp s -- is "ss": 28 of them are 56 characters) or from
// farewell_name, at a row's 79 characters and one past, for either number: accepted as
// composed, or refused on the setting that spells the name with the line's own count.
TEST(BoardCheck, FarewellLinesAtARowAndOnePast) {
    const std::string sharpS = "\xC3\x9F", heart = "\xE2\x99\xA5";
    const std::string ss28 = repeat(sharpS, 28), ascii28 = repeat("ss", 28);
    struct FarewellCase {
        const char* what;
        std::vector<std::pair<Setting, std::string>> set;  // over the defaults (dials "+00 555 0100", "...0199")
        Setting faulty;                                    // SETTING_COUNT: accepted
        std::string rule;                                  // accepted: the first two lines as composed
    };
    const FarewellCase cases[] = {
        {"both lines at 79",
         {{NAME, ss28}},
         SETTING_COUNT,
         "." + ascii28 + " BBS [1] +00 555 0100. \n\r." + ascii28 + " BBS [2] +00 555 0199. \n\r"},
        {"line 1 at 80, by its number", {{NAME, ss28}, {DIAL_1, "+00 555 01000"}}, NAME, "farewell line 1"},
        {"line 2 at 80, by its number", {{NAME, ss28}, {DIAL_2, "+00 555 01999"}}, NAME, "farewell line 2"},
        {"line 1 at 79, line 2 at 80",
         {{NAME, ss28 + "x"}, {DIAL_1, "+00 555 010"}},
         NAME,
         "farewell line 2 (\".NAME BBS [2] NUMBER.\") takes 80 characters, 1 too many: with the space after it, it "
         "must fit one row of an 80-column text screen (79 characters)"},
        {"line 2 at 79, line 1 at 80", {{NAME, ss28 + "x"}, {DIAL_2, "+00 555 019"}}, NAME, "farewell line 1"},
        // farewell_name spells the name: its length counts, not the name's form's, and a name
        // with no ASCII form (a heart) is no fault.
        {"farewell_name for a long name",
         {{NAME, ss28 + "x"}, {FAREWELL_NAME, "SS"}, {DIAL_1, "+00 555 01000"}},
         SETTING_COUNT,
         ".SS BBS [1] +00 555 01000. \n\r.SS BBS [2] +00 555 0199. \n\r"},
        {"farewell_name for a name with no ASCII form",
         {{NAME, heart + " love"}, {FAREWELL_NAME, "LOVE"}},
         SETTING_COUNT,
         ".LOVE BBS [1] +00 555 0100. \n\r.LOVE BBS [2] +00 555 0199. \n\r"},
        {"no farewell_name for a name with no ASCII form", {{NAME, heart + " love"}}, NAME, "has no ASCII form"},
    };
    for (const FarewellCase& c : cases) {
        SCOPED_TRACE(c.what);
        BoardValues values = defaultBoardValues();
        for (const auto& [s, v] : c.set) values.values[s] = {v};
        Board board;
        const std::vector<BoardFault> faults = checkBoard(values, romFont8x8(), board);
        std::string said;
        for (const BoardFault& f : faults) said += std::string(SETTINGS[f.setting].name) + ": " + f.rule + "\n";
        if (c.faulty != SETTING_COUNT) {
            ASSERT_EQ(faults.size(), 1u) << said;
            EXPECT_EQ(faults[0].setting, c.faulty) << said;
            EXPECT_NE(faults[0].rule.find(c.rule), std::string::npos) << said;
            continue;
        }
        ASSERT_TRUE(faults.empty()) << said;
        FarewellText farewell{};
        ASSERT_TRUE(writeFarewell(board.data(), farewell));
        const std::string text(farewell.data());
        EXPECT_EQ(text.substr(0, c.rule.size()), c.rule);
        const std::size_t first = text.find(" \n\r"), second = text.find(" \n\r", first + 3);
        if (c.set.size() == 1 && c.set[0].first == NAME && c.set[0].second == ss28) {
            EXPECT_EQ(first, 79u);  // a line and its space: 80 columns
            EXPECT_EQ(second - first - 3, 79u);
        }
    }
}

// Edit distance as written down: the fewest insertions, deletions and substitutions, by
// the full table.
int plainDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = static_cast<int>(i);
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j)
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    return d[a.size()][b.size()];
}

// Every name of both sets with each one-edit typo (a character left out, another in its
// place, one more), typed in either case: the name suggested is one nearest the typo, at
// distance 1, and the typo's own name wherever no other is as near.
TEST(BoardCheck, EveryOneEditTypoOfEveryNameFindsIt) {
    for (const NameSet set : {NameSet::CmakeNames, NameSet::FileKeys}) {
        std::vector<std::string> known;
        known.reserve(SETTINGS.size());
        for (const BoardSetting& s : SETTINGS) known.emplace_back(set == NameSet::CmakeNames ? s.name : s.key);
        const auto fold = [&](std::string s) {
            for (char& c : s) c = static_cast<char>(set == NameSet::CmakeNames ? std::toupper(c) : std::tolower(c));
            return s;
        };
        int tried = 0;
        for (const std::string& name : known) {
            std::vector<std::string> typos;
            for (std::size_t i = 0; i <= name.size(); ++i) {
                if (i < name.size()) {
                    typos.push_back(name.substr(0, i) + name.substr(i + 1));
                    std::string other = name;
                    other[i] = other[i] == 'x' || other[i] == 'X' ? 'q' : 'x';
                    typos.push_back(other);
                }
                typos.push_back(name.substr(0, i) + "k" + name.substr(i));
            }
            for (std::string typo : typos) {
                for (const bool otherCase : {false, true}) {
                    if (otherCase)
                        for (char& c : typo)
                            c = static_cast<char>(set == NameSet::CmakeNames ? std::tolower(c) : std::toupper(c));
                    if (std::find(known.begin(), known.end(), fold(typo)) != known.end()) continue;  // no typo
                    SCOPED_TRACE(typo);
                    std::map<int, std::vector<std::string>> byDistance;
                    for (const std::string& k : known) byDistance[plainDistance(fold(typo), k)].push_back(k);
                    ASSERT_EQ(byDistance.begin()->first, 1);
                    const std::vector<std::string>& nearest = byDistance.begin()->second;
                    const char* suggested = nearestName(typo, set);
                    ASSERT_NE(suggested, nullptr);
                    EXPECT_NE(std::find(nearest.begin(), nearest.end(), suggested), nearest.end()) << suggested;
                    if (nearest.size() == 1) {
                        EXPECT_EQ(suggested, name);
                    }
                    ++tried;
                }
            }
        }
        EXPECT_GT(tried, 1000);  // every name, every place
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
