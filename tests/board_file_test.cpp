// board_file_test.cpp -- board files as a table of cases: accepted ones (each drawing
// exactly what the per-pixel yardstick draws for its records), refused ones with the line
// and key of each fault, the TOML's syntax, unknown keys, wrong types, an empty file, a
// byte order mark with CR LF line ends; and the printed board reading back as itself.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "driver/board_in_effect.h"
#include "driver/farewell.h"
#include "platform/platform.h"
#include "reference/reference_show.h"
#include "text/board_file.h"
#include "text/page_block.h"
#include "text/pages.h"
#include "text_fixtures.h"

namespace {

// One fault a case must produce. The line and the key are compared whole; the rule needs only to
// occur somewhere in the message, so the wording around it may change without touching the table.
struct Expected {
    // Counted from 1. A 0 stands for a fault that belongs to no line, such as a file in an
    // encoding that cannot be read as text at all.
    int line;
    // Empty when the fault names no key, as with syntax errors. Keys inside a table mostly carry
    // its name (page_b.line_2), but a key given twice or without quotes is named as its line
    // writes it (line_2).
    std::string key;
    std::string rule;  // a part of it
};

// The text is a std::string and not a C string because the UTF-16 and UTF-32 cases hold NUL bytes
// in the middle.
struct FileCase {
    const char* what;
    std::string text;
    std::vector<Expected> faults;  // none: accepted
};

// Reads the text over the default values, so a key the text leaves out keeps its default. An empty
// result means the file was accepted and the two outputs can be used.
std::vector<BoardFileFault> read(const std::string& text, Board& board, BoardValues& values) {
    return readBoardFile(text, defaultBoardValues(), romFont8x8(), board, values);
}

// Draws both pages of the board twice, once by the show's drawPage and once by the reference, and
// wants equal surfaces. A failed ASSERT here leaves only this helper; the calling test goes on
// with its next case.
void expectDrawsAsTheYardstick(const Board& board) {
    const PageBlock block = buildPageBlock(board.data());
    ASSERT_TRUE(block.fits);
    std::array<const TextLine*, PAGE_LINE_COUNT> lines{};
    // start[i] is the offset of line i in one shared run of bytes. These pointers reach into the
    // block, so it has to outlive both TextPages.
    for (int i = 0; i < PAGE_LINE_COUNT; ++i) lines[i] = block.bytes.data() + block.start[i];
    // The lines of both pages lie in one array, page A's first, so page B starts PAGE_A_LINES
    // entries in. Each page is drawn on fresh surfaces, so neither can hide a fault of the other.
    for (TextPage page : {TextPage{lines.data(), PAGE_A_LINES}, TextPage{lines.data() + PAGE_A_LINES, PAGE_B_LINES}}) {
        // Both surfaces start with the same content, so a pixel that only one of the two routines
        // touches shows up as a difference, and so does a pixel they colour differently.
        Surface fast = patterned(), slow = patterned();
        drawPage(fast, glyphs(), page);
        reference::drawPage(slow, glyphs(), page);
        EXPECT_EQ(fast, slow);
    }
}

// Two limits are measured with it. As a name it is 11 characters over the 29 that fit; as a key
// with one more W it is 41 bytes and gets cut to its first 40. It must stay above the table, which
// uses it while being initialised.
const std::string W40(40, 'W');

// Texts with NUL bytes give their length, since a plain literal would end at the first NUL. The
// length counts bytes, mark included: the big-endian case has 2 for the mark and 8 characters of 2
// bytes each, so 18. Change such a text and its length together. Faults are listed in the order
// the reader reports them, because the test compares them by position.
const FileCase CASES[] = {
    {"empty: the defaults", "", {}},
    {"comments only", "# nothing changed\n\n", {}},
    {"a byte order mark and CR LF, as a Windows editor writes",
     "\xEF\xBB\xBF# board\r\nname = \"ACME\"\r\n[page_a]\r\nline_4 = \"\xE2\x96\x91 GeRmAnY \xE2\x96\x91\"\r\n",
     {}},
    {"UTF-16 with its byte order mark, as PowerShell writes",
     std::string("\xFF\xFEn\0a\0m\0e\0 \0=\0 \0\"\0F\0\xF6\0r\0d\0e\0\"\0\r\0\n\0", 34),
     {}},
    {"UTF-16 big-endian", std::string("\xFE\xFF\0n\0a\0m\0e\0=\0\"\0X\0\"", 18), {}},
    {"UTF-16 with a lone surrogate", std::string("\xFF\xFEn\0\x00\xD8", 6), {{0, "", "not valid UTF-16"}}},
    {"tables and dotted keys alike", "page_a.line_5 = \"x\"\n[page_b]\nline_2 = \"y\"\nline_15 = \"z\"\n", {}},
    {"every kind of value",
     R"(name = "Förde"
farewell_name = "FOERDE"
mail = "a$b@bbs.invalid"
world_hq = ["ÄRGER", "ß"]
more_2 = [ "P", "Q",
           "R" ]
author = "Jürgen"
group = "ACiD"
farewell_3 = 'literal \string'
)",
     {}},
    {"TOML syntax", "name = \"ACME\"\nworld_hq = [\"A\" \"B\"]\n", {{2, "", "a list of names is written"}}},
    {"TOML syntax in the reader's words", "name = \"ACME\"\n[page_a\n", {{2, "", "not valid TOML"}}},
    // The slips of an edit, said as what to do, on their line.
    {"a quote not closed", "name = \"ACME\"\n\nmail = \"x\ndial_1 = \"1\"\n", {{3, "", "a quote is not closed"}}},
    {"a single quote not closed", "farewell_3 = 'x\n", {{1, "", "a quote is not closed"}}},
    {"a quote not closed on the last line, with no line end",
     "name = \"ACME\"\nmail = \"x",
     {{2, "", "a quote is not closed"}}},
    {"a key twice", "name = \"A\"\n# again\nname = \"B\"\n", {{3, "name", "given twice (first on line 1)"}}},
    {"a key of a table twice",
     "[page_b]\nline_2 = \"A\"\nline_2 = \"B\"\n",
     {{3, "line_2", "given twice (first on line 2)"}}},
    {"a key twice in the second of two tables that both have it",
     "[page_a]\nline_4 = \"A\"\n[page_b]\nline_4 = \"B\"\nline_4 = \"C\"\n",
     {{5, "line_4", "given twice (first on line 4)"}}},
    {"a key given again as a table",
     "[page_b]\nline_2 = \"A\"\n[page_b.line_2]\n",
     {{3, "page_b.line_2", "given twice (first on line 2)"}}},
    {"text without quotes",
     "author = \"A\"\nname = Nordlicht\n",
     {{2, "name", "text goes in double quotes: name = \"Nordlicht\""}}},
    {"text without quotes, a word of no number",
     "[page_a]\nline_4 = Velmo BBS\n",
     {{2, "line_4", "text goes in double quotes: line_4 = \"Velmo BBS\""}}},
    {"a number without quotes",
     "dial_1 = +49 431 555 0100\n",
     {{1, "dial_1", "text goes in double quotes: dial_1 = \"+49 431 555 0100\""}}},
    {"a list without its brackets",
     "world_hq = NULL, VOID\n",
     {{1, "world_hq", "names go in [ ], each in double quotes: world_hq = [\"A\", \"B\"]"}}},
    {"a list of tables",
     "[[page_a]]\nline_4 = \"x\"\n",
     {{1, "page_a", "[[page_a]] makes a list of tables: page_a and page_b are the tables"}}},
    {"a table of no keys",
     "[page_c]\nline_2 = \"y\"\n",
     {{1, "page_c", "there is no such table: page_a and page_b are the tables"}}},
    // A README section pasted below the printed board's own: the paste's header is the line.
    {"a table twice",
     "[page_b]\nline_2 = \"A\"\n\n[page_b]\nline_15 = \"B\"\n",
     {{4, "", "a second [page_b]: the keys of page_b are given from line 1 already"}}},
    {"a table after its dotted keys",
     "name = \"A\"\npage_b.line_2 = \"A\"\n[page_b]\nline_15 = \"B\"\n",
     {{3, "", "a second [page_b]: the keys of page_b are given from line 2 already"}}},
    {"UTF-16 without its byte order mark",
     std::string("n\0a\0m\0e\0=\0\"\0X\0\"\0", 16),
     {{0, "", "this file looks like UTF-16 without its byte order mark"}}},
    {"UTF-16 big-endian without its mark",
     std::string("\0n\0a\0m\0e\0=\0\"\0X\0\"", 16),
     {{0, "", "this file looks like UTF-16 without its byte order mark"}}},
    {"UTF-32 with its mark", std::string("\xFF\xFE\0\0n\0\0\0", 8), {{0, "", "this file is UTF-32"}}},
    {"UTF-32 without", std::string("n\0\0\0a\0\0\0", 8), {{0, "", "this file is UTF-32"}}},
    {"UTF-32 big-endian without", std::string("\0\0\0n\0\0\0a", 8), {{0, "", "this file is UTF-32"}}},
    {"a NUL inside UTF-8 text is a control character",
     std::string("name = \"A\0\"\n", 12),
     {{1, "", "the control character U+0000"}}},
    {"not UTF-8", "name = \"A\"\nmail = \"\xFF\"\n", {{2, "", "not UTF-8 text"}}},
    {"text beyond ASCII without quotes",
     "# a comment may say \xC3\xB6\nname = F\xC3\xB6rde\n",
     {{2, "", "a character beyond ASCII outside quotes"}}},
    {"a control character",
     "name = \"A\"\n[page_a]\nline_4 = {a\x1d = 1}\n",
     {{3, "", "the control character U+001D"}}},
    {"a table header that names no table", "[[[page_a]]]\nline_4 = \"x\"\n", {{1, "", "a table's name must follow"}}},
    {"brackets in values are values", "world_hq = [\n  \"[A]\", '[[B]]'\n]\n", {}},
    {"unknown keys, with the nearest",
     "nmae = \"A\"\n[page_a]\nline5 = \"x\"\n[page_c]\nline_2 = \"y\"\n",
     {{1, "nmae", "there is no such key (did you mean name?)"},
      {3, "page_a.line5", "(did you mean page_a.line_5?)"},
      {4, "page_c", "there is no such table"}}},
    // Longer than any key: quoted by its start, with no nearest name to offer.
    {"an unknown key one past the quoted length",
     W40 + "W = \"x\"\n",
     {{1, W40 + "\xE2\x80\xA6 (41 bytes)", "there is no such key"}}},
    {"wrong types",
     "name = 42\nmail = true\nworld_hq = \"NULL;VOID\"\nmore_1 = [\"A\", 2, \"C\"]\npage_a = \"x\"\ndial_1 = "
     "[\"+1\"]\n",
     {{1, "name", "a text in double quotes is needed, not a number"},
      {2, "mail", "not true or false"},
      {3, "world_hq", "a list of 2 names in [ ] is needed (like [\"A\", \"B\"]), not a text"},
      {4, "more_1", "name 2: a text in double quotes is needed, not a number"},
      {5, "page_a", "there is no such key"},
      {6, "dial_1", "not a list"}}},
    {"rules of the values, each on its key's line",
     "# a board\nname = \"" + W40 +
         "\"\n\ndial_1 = \"+00 555$\"\npolish_hq_3 = [\"A\", \"B\"]\n"
         "[page_b]\nline_2 = \"5 \xE2\x82\xAC\"\n",
     {{2, "name", "40 characters, 11 too many: first page line 2"},
      {4, "dial_1", "may not contain \"$\""},
      {5, "polish_hq_3", "second page line 7 takes 3 names, not 2"},
      {7, "page_b.line_2", "character 3 (\"\xE2\x82\xAC\", U+20AC) is not in code page 437"}}},
    {"a name with no ASCII form for the farewell",
     "name = \"\xE2\x99\xA5 love\"\n",
     {{1, "name", "has no ASCII form for the farewell"}}},
    {"a farewell line longer than a row",
     "farewell_4 = \"" + std::string(80, 'x') + "\"\n",
     {{1, "farewell_4", "80 characters, 1 too many"}}},
};

// An accepted case lists no faults and is drawn as well; a refused one must match in number,
// order, line, key and rule.
TEST(BoardFile, TableOfFiles) {
    for (const FileCase& c : CASES) {
        SCOPED_TRACE(c.what);
        Board board;
        BoardValues values;
        const std::vector<BoardFileFault> faults = read(c.text, board, values);
        // All the messages of the case in one string, printed with each failed check, so that a
        // wrong count shows which faults were really reported.
        std::string said;
        for (const BoardFileFault& f : faults) said += faultLine("board.toml", f) + "\n";
        // This has to be an ASSERT: the loop below uses one index for both lists and would run
        // past the shorter one.
        ASSERT_EQ(faults.size(), c.faults.size()) << said;
        for (std::size_t k = 0; k < faults.size(); ++k) {
            EXPECT_EQ(faults[k].line, c.faults[k].line) << said;
            EXPECT_EQ(faults[k].key, c.faults[k].key) << said;
            EXPECT_NE(faults[k].rule.find(c.faults[k].rule), std::string::npos) << said;
        }
        // Only an accepted file is drawn; after a fault the board is not looked at.
        if (faults.empty()) expectDrawsAsTheYardstick(board);
    }
}

// A section pasted from the README into the printed board names the paste's header and the
// line where the printed table starts; a key of 60 KB is quoted by its start and its size.
TEST(BoardFile, APasteAndAPageOfKeyAreToldShort) {
    const std::string printed = boardFileText(defaultBoardValues(), romFont8x8());
    // The views point into the printed text and copy nothing, so it must stay unchanged while they
    // are used. The walk counts on a line end after the last line: that brings the position
    // exactly to the size and ends the loop.
    const std::vector<std::string_view> lines = [&] {
        std::vector<std::string_view> all;
        for (std::size_t at = 0; at < printed.size(); at = printed.find('\n', at) + 1)
            all.push_back(std::string_view(printed).substr(at, printed.find('\n', at) - at));
        return all;
    }();
    const auto header = std::find(lines.begin(), lines.end(), "[page_b]");
    ASSERT_NE(header, lines.end()) << printed;
    // The index counts from 0, the lines of a file from 1.
    const int table = static_cast<int>(header - lines.begin()) + 1;
    Board board;
    BoardValues values;
    // The printed text ends its last line, so the first line end added here makes a blank line.
    // With 100 printed lines the blank one is 101 and the pasted header is 102, hence the size
    // plus 2 below.
    std::vector<BoardFileFault> faults =
        read(printed + "\n[page_b]\nline_15 = \".CaLL ThE F\xC3\xB6RDE.\"\n", board, values);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].line, static_cast<int>(lines.size()) + 2);  // after the blank line
    EXPECT_EQ(faultLine("board.toml", faults[0]), "board.toml:" + std::to_string(lines.size() + 2) +
                                                      ": a second [page_b]: the keys of page_b are given "
                                                      "from line " +
                                                      std::to_string(table) +
                                                      " already; give each key once (put these with those, or change "
                                                      "them there)");

    // The case of a repeated key holds it twice, so it gets half the length: at about 60,000 bytes
    // the file stays below the size limit of 65536 and is refused for its key, not for its size.
    const std::string k30(30000, 'k');
    // Four ways to a message that quotes something huge: an unknown key, an unknown table, a key
    // given twice and a value without quotes. The first entry spells out std::pair so that the
    // list has an element type; the bare braces after it convert to that type.
    for (const auto& [text, bytes] : {std::pair{std::string(60000, 'k') + " = \"x\"\n", 60000},
                                      {std::string("[").append(60000, 't').append("]\nx = 1\n"), 60000},
                                      {"name = \"A\"\n" + k30 + " = \"x\"\n" + k30 + " = \"y\"\n", 30000},
                                      {std::string("name = ").append(60000, 'N').append("\n"), 60000}}) {
        SCOPED_TRACE(bytes);
        faults = read(text, board, values);
        // Without a first fault the next line would read an empty vector.
        ASSERT_FALSE(faults.empty());
        const std::string said = faultLine("board.toml", faults[0]);
        // The bound covers the whole message, whatever the input's length. On failure only the
        // first 300 bytes are printed, so the test's own output stays short too.
        EXPECT_LT(said.size(), 240u) << said.substr(0, 300);
        EXPECT_NE(said.find("\xE2\x80\xA6 (" + std::to_string(bytes) + " bytes)"), std::string::npos)
            << said.substr(0, 300);
    }
}

TEST(BoardFile, WhatAFileChangesAndWhatItKeeps) {
    Board board;
    BoardValues values;
    // The mark and the CR LF ends must leave no trace in the values, and the blanks around the A
    // are dropped, as the checks below show.
    ASSERT_TRUE(read("\xEF\xBB\xBFname = \"F\xC3\xB6rde\"\r\nworld_hq = [\" A \", \"B\"]\r\n", board, values).empty());
    const BoardData data = board.data();
    EXPECT_STREQ(data.name, "F\x94rde");  // code page 437's o with diaeresis
    EXPECT_STREQ(data.worldHq[0], "A");
    EXPECT_STREQ(data.mail, "sysop@bbstro.invalid");  // kept
    EXPECT_EQ(farewellNameOf(data), "Foerde");
    // The values keep the file's UTF-8, while the board's data holds the same name in code page
    // 437: two bytes for the ö here, one byte there.
    EXPECT_EQ(values.values[NAME], std::vector<std::string>{"F\xC3\xB6rde"});

    // A file read over another board keeps that board's values.
    BoardValues base = defaultBoardValues();
    base.values[MAIL] = {"other@bbs.invalid"};
    // Both outputs still hold the first read's results, with the default mail address. Finding the
    // other address afterwards shows that the base decides what is kept, not what the outputs held
    // before.
    ASSERT_TRUE(readBoardFile("name = \"X\"\n", base, romFont8x8(), board, values).empty());
    EXPECT_STREQ(board.data().mail, "other@bbs.invalid");
}

// Printing and reading must be inverses, both for the defaults and for values that are awkward to
// write in TOML.
TEST(BoardFile, ThePrintedBoardReadsBackAsItself) {
    BoardValues custom = defaultBoardValues();
    // A quote and a backslash both have a meaning inside a double-quoted TOML string, so they come
    // back unchanged only if the printer escapes them.
    custom.values[NAME] = {"Qu\"ote\\d"};
    custom.values[PAGE_A_4] = {"\xE2\x95\x94\xE2\x95\x90 \xC3\xA9 \xE2\x95\x90\xE2\x95\x97"};
    custom.values[DISTRO_1] = {"A;B", "C", "D", "E"};  // a ";" is a character in a board file
    custom.values[FAREWELL_3] = {"tab-free 'single' quotes"};
    for (const BoardValues& values : {defaultBoardValues(), custom}) {
        const std::string text = boardFileText(values, romFont8x8());
        Board board;
        BoardValues back;
        // The base is empty here, not the defaults: a key the printer left out would come back
        // empty instead of being filled in unnoticed.
        const std::vector<BoardFileFault> faults = readBoardFile(text, BoardValues{}, romFont8x8(), board, back);
        for (const BoardFileFault& f : faults) ADD_FAILURE() << faultLine("printed", f) << "\n" << text;
        EXPECT_EQ(back.values, values.values);
        // Printing what was read gives the same text byte for byte, comments and order included.
        EXPECT_EQ(boardFileText(back, romFont8x8()), text);
    }
}

// The printed board's comments say the rules the check and the farewell follow: each
// key's "at most N characters" (N accepted, N + 1 refused), each list's count of names,
// and what an empty farewell_name means, by the comment's own examples.
TEST(BoardFile, ThePrintedCommentsSayTheRules) {
    const std::string text = boardFileText(defaultBoardValues(), romFont8x8());
    // Keyed as the settings are: a bare key before the first table, page_a.line_4 and the like
    // inside one.
    std::map<std::string, std::string> commentOf;  // each key's comment, the line above it
    std::string comment, table;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // Each comment line replaces the one before, so a key gets the nearest one above it.
        if (line.rfind("# ", 0) == 0) comment = line;
        // A header becomes a prefix: "[page_a]" has 8 characters, the 6 after the bracket are the
        // name, and the dot joins it to the keys that follow.
        if (line.rfind('[', 0) == 0) table = line.substr(1, line.size() - 2) + ".";
        // The first " = " is the one after the key; a later one belongs to the value. Comment
        // lines may contain one as well, which the next line rules out.
        const std::size_t equals = line.find(" = ");
        if (equals != std::string::npos && line[0] != '#') commentOf[table + line.substr(0, equals)] = comment;
    }
    const std::string block = "\xE2\x96\x88";  // U+2588: ink in every column of its cell
    // Joins the faults of a check into one text; an empty text means the values were accepted and
    // the board is filled.
    const auto faultsOf = [](const BoardValues& values, Board& board) {
        std::string said;
        for (const BoardFault& f : checkBoard(values, romFont8x8(), board))
            said += std::string(SETTINGS[f.setting].key) + ": " + f.rule + "\n";
        return said;
    };
    for (int s = 0; s < SETTING_COUNT; ++s) {
        const BoardSetting& setting = SETTINGS[s];
        SCOPED_TRACE(setting.key);
        // Checked first because the lookup below would quietly add an empty comment for a key that
        // was not printed.
        ASSERT_EQ(commentOf.count(setting.key), 1u);
        const std::string& says = commentOf[setting.key];
        std::smatch m;
        BoardValues values = defaultBoardValues();
        if (s != FAREWELL_NAME) values.values[FAREWELL_NAME] = {"X"};  // a name of blocks has no ASCII form
        Board board;
        // The limit is taken from the comment itself and then tried out, so the comment and the
        // check cannot drift apart. For a name of at most 29 characters, 29 must pass and 30 must
        // give "30 characters, 1 too many".
        if (std::regex_search(says, m, std::regex(R"(\(at most (\d+) characters\))"))) {
            const int most = std::stoi(m[1]);
            std::string value;
            // An Ascii setting cannot hold the block, so it is filled with W. The block takes
            // three bytes in UTF-8, which also shows that the limit counts characters and not
            // bytes.
            for (int k = 0; k < most; ++k) value += setting.kind == SettingKind::Ascii ? "W" : block;
            values.values[s] = {value};
            EXPECT_EQ(faultsOf(values, board), "") << says;
            values.values[s] = {value + (setting.kind == SettingKind::Ascii ? "W" : block)};
            EXPECT_NE(faultsOf(values, board).find(std::to_string(most + 1) + " characters, 1 too many"),
                      std::string::npos)
                << says;
        } else if (std::regex_search(says, m, std::regex(R"(\((\d+) names, .* in (\d+) characters\))"))) {
            const int count = std::stoi(m[1]);
            EXPECT_EQ(faultsOf(values, board), "") << says;  // the defaults: that many names
            // One name fewer than the comment says. For a list of three the fault reads "takes 3
            // names, not 2".
            values.values[s].pop_back();
            EXPECT_NE(faultsOf(values, board).find("takes " + std::to_string(count) + " names, not"), std::string::npos)
                << says;
            // The comment's second number is the width the names share, which must be the length
            // of the page line they are drawn on.
            EXPECT_EQ(std::stoi(m[2]), PAGE_LINES[pageLineOf(static_cast<Setting>(s))].length) << says;
        } else {
            // Each setting must state its limit in one of the two forms above, so a new setting
            // with a comment in other words fails here.
            ADD_FAILURE() << "no limit said: " << says;
        }
    }
    // An empty farewell_name: the name's own ASCII form, as the comment's examples spell it.
    const std::string& empty = commentOf["farewell_name"];
    EXPECT_NE(empty.find("empty: the name's own ASCII form"), std::string::npos) << empty;
    // The raw string needs its own delimiter because the pattern contains a bracket followed by a
    // quote, which would end a plain one.
    const std::regex example(R"re("([^"]+)" as "([^"]+)")re");
    int examples = 0;
    for (std::sregex_iterator it(empty.begin(), empty.end(), example), end; it != end; ++it, ++examples) {
        SCOPED_TRACE((*it)[0].str());
        BoardValues values = defaultBoardValues();
        const std::string given = (*it)[1].str(), spelt = (*it)[2].str();
        // The letters on both sides show that only the example itself is respelt. If the comment
        // says "ö" as "oe", the name is NöM and the farewell must begin ".NoeM BBS [1] ".
        values.values[NAME] = {std::string(1, 'N').append(given).append("M")};
        Board board;
        ASSERT_EQ(faultsOf(values, board), "");
        FarewellText farewell{};
        ASSERT_TRUE(writeFarewell(board.data(), farewell));
        // The 12 counts the fixed characters: the dot and the N in front, and the 10 of "M BBS [1]
        // " behind.
        EXPECT_EQ(std::string(farewell.data()).substr(0, 12 + spelt.size()),
                  std::string(".N").append(spelt).append("M BBS [1] "));
    }
    // If the comment were worded so that the pattern found nothing, the loop would check nothing
    // and still pass.
    EXPECT_GE(examples, 2);
    // The name's comment: the " BBS" the show adds, and its ASCII form is the farewell's
    // unless farewell_name gives one.
    EXPECT_NE(commentOf["name"].find("the show adds \" BBS\" to it itself, so leave that out"), std::string::npos);
    EXPECT_NE(commentOf["name"].find("its ASCII form is the farewell's unless farewell_name gives one"),
              std::string::npos);
    // The same name twice: with an empty farewell_name the ö is spelt out, and with FOO given the
    // name is not used at all.
    for (const auto& [given, begins] : {std::pair{"", ".Foerde BBS [1] "}, {"FOO", ".FOO BBS [1] "}}) {
        BoardValues values = defaultBoardValues();
        values.values[NAME] = {"F\xC3\xB6rde"};
        values.values[FAREWELL_NAME] = {given};
        Board board;
        ASSERT_EQ(faultsOf(values, board), "");
        FarewellText farewell{};
        ASSERT_TRUE(writeFarewell(board.data(), farewell));
        EXPECT_EQ(std::string(farewell.data()).rfind(begins, 0), 0u) << farewell.data();
    }
}

// The faults of a file in the order of its lines, whatever their kind (toml++ reads a
// table's keys sorted, and the check's come after the reading's); a fault of no line --
// here the build's long name with the file's longer number -- after them.
TEST(BoardFile, FaultsInLineOrderThoseOfNoLineLast) {
    BoardValues base = defaultBoardValues();
    std::string ss28;
    // 28 characters stay within the 29 a page line takes, so the name breaks no rule on the pages;
    // only its doubled length in the farewell can fail.
    for (int k = 0; k < 28; ++k) ss28 += "\xC3\x9F";  // "ss" each in the farewell: 79 characters with the number
    base.values[NAME] = {ss28};
    Board board;
    BoardValues values;
    const std::vector<BoardFileFault> faults = readBoardFile(
        "node = \"2:1 \xE2\x82\xAC\"\nmail = 7\ndial_1 = \"+00 555 01000\"\n", base, romFont8x8(), board, values);
    std::string said;
    for (const BoardFileFault& f : faults) said += faultLine("board.toml", f) + "\n";
    ASSERT_EQ(faults.size(), 3u) << said;
    EXPECT_EQ(faults[0].line, 1) << said;
    EXPECT_EQ(faults[0].key, "node");
    EXPECT_EQ(faults[1].line, 2) << said;
    EXPECT_EQ(faults[1].key, "mail");
    EXPECT_EQ(faults[2].line, 0) << said;
    EXPECT_EQ(faults[2].key, "name");
    EXPECT_NE(faults[2].rule.find("farewell line 1"), std::string::npos) << said;
}

TEST(BoardFile, AFileLargerThanAnyBoardIsRefusedUnread) {
    Board board;
    BoardValues values;
    // One long comment, which would be valid TOML: nothing but its size can be the reason for
    // refusing it.
    const std::vector<BoardFileFault> faults = read(std::string(MAX_BOARD_FILE + 1, '#'), board, values);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].line, 0);
    EXPECT_EQ(faultLine("big.toml", faults[0]),
              "big.toml: 65537 bytes: larger than any board file can be (at most 65536)");
    // The limit itself is still allowed: 65536 bytes pass and 65537 do not.
    EXPECT_TRUE(read(std::string(MAX_BOARD_FILE, '#'), board, values).empty());
}

}  // namespace

namespace {

// A board applied at run time: the pages, the farewell and the board in effect are its,
// in place; the build's board applied again gives back every byte.
TEST(BoardInEffect, ApplyingABoardAndTheBuildsAgain) {
    // Copies of the bytes and the text, not references: applying a board overwrites both where
    // they are, and the end of the test compares against these.
    const std::vector<uint8_t> built(pageBlock.begin(), pageBlock.end());
    const std::string farewell = farewellMessage.data();
    Board board;
    BoardValues values;
    // The base is the build's own board, turned back into values, so the three keys given here are
    // the only difference from what is in effect.
    ASSERT_TRUE(readBoardFile("name = \"\xC3\x85land\"\nauthor = \"ANNA\"\ngroup = \"ACiD\"\n",
                              boardValuesOf(builtBoard()), romFont8x8(), board, values)
                    .empty());
    const uint8_t* place = pageBlock.data();
    ASSERT_TRUE(applyBoard(board.data()));
    board = Board{};                     // the board in effect is a copy of its own
    EXPECT_EQ(pageBlock.data(), place);  // rebuilt where it was: nothing allocated for the frames
    EXPECT_NE(std::vector<uint8_t>(pageBlock.begin(), pageBlock.end()), built);
    // The farewell has the ASCII form of the name, A for Å, while the name in effect keeps the
    // letter as code page 437's byte 8F.
    EXPECT_EQ(std::string(farewellMessage.data()).substr(0, 11), ".Aland BBS ");
    EXPECT_STREQ(boardInEffect().author, "ANNA");
    EXPECT_STREQ(boardInEffect().group, "ACiD");
    EXPECT_STREQ(boardInEffect().name,
                 "\x8F"
                 "land");
    // Besides being the second half of the test, this puts the shared page block, farewell and
    // board in effect back as they were for whatever runs next in the process.
    ASSERT_TRUE(applyBoard(builtBoard()));
    EXPECT_EQ(std::vector<uint8_t>(pageBlock.begin(), pageBlock.end()), built);
    EXPECT_EQ(farewellMessage.data(), farewell);
    // The build's board has no author, so an empty text shows that ANNA did not stay behind.
    EXPECT_STREQ(boardInEffect().author, "");
}

}  // namespace
