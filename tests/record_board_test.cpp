// record_board_test.cpp -- bbstro-record and board files: --print-board writes the board in
// effect as a file that reads back as the same board; --check-board says a file is fine or
// lists its faults; a bad board stops the run with status 2 before any output is made; a
// board file is found where the user's configuration lives; --board changes what is drawn,
// and the printed copy of a board draws byte for byte what the board draws.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "driver/board_in_effect.h"
#include "record_run.h"
#include "types.h"

namespace {

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

TEST(RecordBoard, PrintCheckAndRecordABoardFile) {
    TempDir dir;
    writeText(dir.path + "/own.toml",
              "# a board of its own\r\nname = \"F\xC3\xB6rde\"\r\n[page_a]\r\nline_4 = \"\xE2\x95\x94\xE2\x95\x90 "
              "GeRmAnY \xE2\x95\x90\xE2\x95\x97\"\r\n[page_b]\r\nline_2 = \"\xC2\xB7\xC2\xB7 WoRlD HQ\"\r\n");
    const ToolRun printed = record({"--print-board", "--board", "own.toml"}, dir.path);
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_NE(printed.out.find("\nname = \"F\xC3\xB6rde\"\n"), std::string::npos) << printed.out;
    // Under its table's header, as the file gave it.
    const std::size_t table = printed.out.find("\n[page_a]\n");
    ASSERT_NE(table, std::string::npos) << printed.out;
    EXPECT_NE(printed.out.find("\nline_4 = \"\xE2\x95\x94\xE2\x95\x90 GeRmAnY", table), std::string::npos);
    EXPECT_NE(printed.out.find("\ndial_1 = \"" + std::string(builtBoard().dial1) + "\"\n"),
              std::string::npos);  // the build's, kept
    writeText(dir.path + "/copy.toml", printed.out);
    const ToolRun checked = record({"--check-board", "copy.toml"}, dir.path);
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_EQ(checked.out, "copy.toml: the board is fine\n");
    // The same board, but for the first line, which names the file it came from.
    const auto body = [](const std::string& text) { return text.substr(text.find('\n')); };
    EXPECT_EQ(body(record({"--print-board", "--board", "copy.toml"}, dir.path).out), body(printed.out));

    const auto raw = [&](const std::vector<std::string>& board, const std::string& name) {
        std::vector<std::string> args = {"--frames", "128", "-o", name};
        args.insert(args.end(), board.begin(), board.end());
        const ToolRun r = record(args, dir.path);
        EXPECT_EQ(r.status, 0) << r.err;
        return slurp(dir.path + "/" + name);
    };
    const std::string own = raw({"--board", "own.toml"}, "own.raw");
    EXPECT_EQ(own.size(), 128u * SURFACE_SIZE);
    EXPECT_EQ(raw({"--board", "copy.toml"}, "copy.raw"), own);
    const std::string built = raw({}, "built.raw");
    EXPECT_NE(built, own);
    // The build's own board, printed and read back at run time, draws the same bytes.
    writeText(dir.path + "/defaults.toml", record({"--print-board"}, dir.path).out);
    EXPECT_EQ(raw({"--board", "defaults.toml"}, "defaults.raw"), built);

    // Found in the user's configuration when none is named.
    ASSERT_EQ(mkdir((dir.path + "/config").c_str(), 0755) | mkdir((dir.path + "/config/bbstro").c_str(), 0755), 0);
    writeText(dir.path + "/config/bbstro/board.toml", "name = \"Found\"\n");
    setenv("XDG_CONFIG_HOME", (dir.path + "/config").c_str(), 1);
    const ToolRun found = record({"--print-board"}, dir.path);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_NE(found.out.find("\nname = \"Found\"\n"), std::string::npos) << found.err;
}

TEST(RecordBoard, ABadBoardStopsTheRunBeforeAnyOutput) {
    TempDir dir;
    writeText(dir.path + "/bad.toml", "name = 7\nworld_hq = [\"A\", \"B\", \"C\"]\n");
    writeText(dir.path + "/big.toml", std::string(70000, '#'));
    const std::string tooLong = "bad.toml:2: world_hq: second page line 3 takes 2 names, not 3";
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--board", "bad.toml", "-o", "x.gif"},
         "bad.toml:1: name: a text in double quotes is needed, not a number\n" + tooLong + "\n"},
        {{"--board", "bad.toml", "--print-board"}, "bad.toml:1: name:"},
        {{"--check-board", "bad.toml"}, tooLong},
        {{"--board", "none.toml", "-o", "x.gif"}, "none.toml: no such file\n"},
        {{"--board", ".", "-o", "-"}, ".: a directory, not a board file\n"},
        {{"--board", "big.toml", "-o", "x.gif"},
         "big.toml: 70000 bytes: larger than any board file can be (at most 65536)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const ToolRun r = record(c.args, dir.path);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--check-board", "bad.toml", "-o", "x.gif"}, {"--check-board", "bad.toml", "--print-board"}}) {
        const ToolRun r = record(args, dir.path);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: bbstro-record"), std::string::npos) << r.err;
    }
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"bad.toml", "big.toml"}));
}

}  // namespace
