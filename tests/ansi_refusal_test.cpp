// ansi_refusal_test.cpp -- what bbstro-record refuses to put into an ANSI file, at the
// edge: page characters that are controls there (and their neighbours in 0x01..0x1F, which
// are the font's pictures and go in), and SAUCE's author and group at their 20 characters
// and one past.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/board_in_effect.h"
#include "platform/platform.h"
#include "platform/record/ansi_writer.h"
#include "platform/record/writers.h"
#include "record_run.h"
#include "show_fixtures.h"
#include "text/board_check.h"
#include "text/cp437.h"

namespace {

// Every byte below 0x20 on a line of either page: refused where an ANSI file reads it as a
// control (tab, line feed, carriage return, the end-of-file mark 0x1A, escape), named by
// page, line and character; the others go in.
TEST(AnsiRefusal, PageCharactersThatAreControlsInAnAnsiFile) {
    const struct {
        Setting setting;
        const char* where;
    } lines[] = {{PAGE_A_4, "line 4 of the first page"}, {PAGE_B_2, "line 2 of the second page"}};
    for (const auto& line : lines)
        for (int code = 0x01; code < 0x20; ++code) {
            char hex[64];
            std::snprintf(hex, sizeof hex, "U+%04X (code page 437 0x%02X)",
                          static_cast<unsigned>(unicodeOfCp437(static_cast<uint8_t>(code))), code);
            SCOPED_TRACE(std::string(line.where) + " " + hex);
            BoardValues values = defaultBoardValues();
            std::string text = "A";
            appendUtf8(text, unicodeOfCp437(static_cast<uint8_t>(code)));
            values.values[line.setting] = {text + "B"};
            Board board;
            ASSERT_TRUE(checkBoard(values, romFont8x8(), board).empty());
            ASSERT_TRUE(applyBoard(board.data()));
            const std::string said = ansiUnfitCharacters();
            const bool control = code == 0x09 || code == 0x0A || code == 0x0D || code == 0x1A || code == 0x1B;
            if (control) {
                EXPECT_EQ(said, std::string(line.where) + " holds " + hex + ", a control code in an ANSI file");
            } else {
                EXPECT_EQ(said, "");
            }
        }
    ASSERT_TRUE(applyBoard(builtBoard()));
    EXPECT_EQ(ansiUnfitCharacters(), "");
}

// SAUCE's author and group: 20 characters each fill their fields exactly, from the board
// file to the record; one more is refused by the check of the board (the program) and by
// the writer itself (any other caller), before any file is made.
TEST(AnsiRefusal, SauceAuthorAndGroupAtTwentyCharactersAndOnePast) {
    TempDir dir;
    const std::string author = "AUTHOR OF TWENTY CH.", group = "group of twenty char";
    ASSERT_EQ(author.size(), 20u);
    ASSERT_EQ(group.size(), 20u);
    {
        std::ofstream board(dir.path + "/board.toml");
        board << "author = \"" << author << "\"\ngroup = \"" << group << "\"\n";
    }
    const ToolRun r = record({"--board", "board.toml", "--start", "30", "-o", "art.ans"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string file = slurp(dir.path + "/art.ans");
    ASSERT_GT(file.size(), 128u);
    const std::string sauce = file.substr(file.size() - 128);
    EXPECT_EQ(sauce.substr(42, 20), author);
    EXPECT_EQ(sauce.substr(62, 20), group);

    {
        std::ofstream board(dir.path + "/long.toml");
        board << "author = \"" << author << "X\"\ngroup = \"" << group << "X\"\n";
    }
    const ToolRun refused = record({"--board", "long.toml", "--start", "30", "-o", "long.ans"}, dir.path);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("long.toml:1: author: 21 characters, 1 too many"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("long.toml:2: group: 21 characters, 1 too many"), std::string::npos) << refused.err;

    for (const char* field : {"author", "group"}) {
        SCOPED_TRACE(field);
        OutputRequest request;
        request.format = Format::ANS;
        request.path = dir.path + "/writer.ans";
        request.author = author;
        request.group = group;
        (std::string(field) == "author" ? request.author : request.group) += "X";
        std::string error;
        EXPECT_EQ(openSink(request, error), nullptr);
        EXPECT_NE(error.find(std::string("the board's ") + field + " \""), std::string::npos) << error;
        EXPECT_NE(error.find("is longer than SAUCE's 20 characters"), std::string::npos) << error;
    }
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"art.ans", "board.toml", "long.toml"}));
}

}  // namespace
