// ansi_test.cpp -- the show as a text screen: the 16-colour rule against a plain per-pixel
// yardstick, the pages' lines in their cells, and bbstro-record's ANSI files read back by
// a reader of their own (characters, colours, the animation, the SAUCE record).
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "driver/board_in_effect.h"
#include "driver/driver.h"
#include "platform/common/text_cells.h"
#include "platform/null/null_platform.h"
#include "platform/record/ansi_writer.h"
#include "reference/reference_show.h"
#include "show_fixtures.h"
#include "tables/palette.h"

namespace {

// The yardstick: pixel by pixel, each one's colour from its 6-bit levels, the mean of a
// half cell's pixels rounded, and the text colour whose redmean distance is least (the
// first of equals), all written out plainly.
std::vector<uint8_t> plainHalves(const Surface& screen, const ColourRegisters& colours, int columns, int rows) {
    std::vector<uint8_t> halves;
    for (int h = 0; h < 2 * rows; ++h)
        for (int c = 0; c < columns; ++c) {
            const int x0 = c * 320 / columns, x1 = std::max((c + 1) * 320 / columns, x0 + 1);
            const int y0 = h * 200 / (2 * rows), y1 = std::max((h + 1) * 200 / (2 * rows), y0 + 1);
            long sum[3] = {0, 0, 0};
            long count = 0;
            for (int y = y0; y < y1 && y < 200; ++y)
                for (int x = x0; x < x1 && x < 320; ++x, ++count)
                    for (int k = 0; k < 3; ++k) {
                        const int v = colours.level[3 * screen[y * 320 + x] + k];
                        sum[k] += (v << 2) | (v >> 4);
                    }
            long mean[3];
            for (int k = 0; k < 3; ++k) mean[k] = count ? (2 * sum[k] + count) / (2 * count) : 0;
            int best = 0;
            long bestDistance = -1;
            for (int t = 0; t < 16; ++t) {
                const long r = TEXT_MODE_COLOURS[t][0], g = TEXT_MODE_COLOURS[t][1], b = TEXT_MODE_COLOURS[t][2];
                const long m = (mean[0] + r) / 2;
                const long d = (((512 + m) * (mean[0] - r) * (mean[0] - r)) >> 8) + 4 * (mean[1] - g) * (mean[1] - g) +
                               (((767 - m) * (mean[2] - b) * (mean[2] - b)) >> 8);
                if (bestDistance < 0 || d < bestDistance) {
                    best = t;
                    bestDistance = d;
                }
            }
            halves.push_back(static_cast<uint8_t>(best));
        }
    return halves;
}

TEST(TextCells, HalfCellsFollowTheRuleAtEverySize) {
    const ColourRegisters show = showRegisters();
    // A palette that breaks the show's symmetries: every index its own colour.
    const ColourRegisters odd = [] {
        ColourRegisters r;
        for (int i = 0; i < 768; ++i) r.level[i] = static_cast<uint8_t>((i * 37 + i / 3 * 11) % 64);
        return r;
    }();
    struct Size {
        int columns, rows;
    };
    for (const Size size : {Size{80, 25}, Size{67, 25}, Size{53, 20}, Size{100, 40}, Size{13, 7}, Size{400, 120}})
        for (const long n : {1L, 30L, 94L})
            for (const ColourRegisters* colours : {&show, &odd}) {
                SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows) + " frame " +
                             std::to_string(n));
                std::vector<uint8_t> halves;
                halfCellColours(showFrame(n), *colours, size.columns, size.rows, halves);
                ASSERT_EQ(halves, plainHalves(showFrame(n), *colours, size.columns, size.rows));
            }
}

TEST(TextCells, EachTextColourIsItsOwnNearest) {
    for (int t = 0; t < 16; ++t) {
        const auto& c = TEXT_MODE_COLOURS[t];
        EXPECT_EQ(nearestTextColour(c[0], c[1], c[2]), t);
        EXPECT_EQ(nearestTextColour(c[0], c[1], c[2], 8), t < 8 ? t : nearestTextColour(c[0], c[1], c[2], 8));
    }
    EXPECT_EQ(nearestTextColour(64, 64, 64), 8);     // the show's shadow: dark grey
    EXPECT_EQ(nearestTextColour(64, 64, 64, 8), 0);  // with eight: black
    EXPECT_EQ(nearestTextColour(255, 255, 255), 15);
}

// At every size the lines stay inside the picture, one to a row, each its record's text
// (cut at the picture's width); on 80x25 every line is there.
TEST(TextCells, LinesFitEverySize) {
    struct Size {
        int columns, rows;
        bool all;  // every line that is not blank has a row of its own
    };
    for (const Size size : {Size{80, 25, true}, Size{67, 25, true}, Size{53, 20, true}, Size{30, 19, true},
                            Size{24, 12, false}, Size{8, 4, false}, Size{1, 1, false}})
        for (const TextPage* page : {&pageA, &pageB}) {
            SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
            const std::vector<CellLine> lines = pageLinesInCells(*page, size.columns, size.rows);
            std::vector<bool> rows(static_cast<size_t>(size.rows));
            size_t notBlank = 0;
            for (const TextLine* line : *page)
                notBlank +=
                    std::string(reinterpret_cast<const char*>(line + 2)).find_first_not_of(' ') != std::string::npos;
            if (size.all) {
                EXPECT_EQ(lines.size(), notBlank);
            }
            EXPECT_GE(lines.size(), 1u);
            for (const CellLine& l : lines) {
                ASSERT_TRUE(l.row >= 0 && l.row < size.rows);
                EXPECT_FALSE(rows[l.row]) << "two lines in row " << l.row;
                rows[l.row] = true;
                ASSERT_GE(l.column, 0);
                ASSERT_LE(l.column + static_cast<int>(l.text.size()), size.columns);
                ASSERT_FALSE(l.text.empty());
                EXPECT_NE(l.text.front(), ' ');
            }
        }
}

// What an ANSI screen shows after a stream: each cell's character and colours, read with
// the plain rules of an ANSI terminal: SGR 0, 1 (bright foreground), 5 (with iCE colours a
// bright background), 30-37, 40-47; CUP and cursor home; a character at the end of a row
// wraps to the next. Stops at the end-of-file mark.
struct AnsiScreen {
    struct Cell {
        uint8_t code = ' ';
        int fg = 7, bg = 0;
        bool operator==(const Cell&) const = default;
    };
    std::vector<Cell> cells = std::vector<Cell>(80 * 25);
    int x = 0, y = 0, fg = 7, bg = 0;
    bool bold = false, blink = false;

    void read(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size() && bytes[i] != 0x1A;) {
            if (bytes.compare(i, 2, "\x1b[") == 0) {
                size_t end = i + 2;
                while (end < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[end]))) ++end;
                ASSERT_LT(end, bytes.size());
                std::vector<int> p;
                std::stringstream params(bytes.substr(i + 2, end - i - 2));
                for (std::string n; std::getline(params, n, ';');) p.push_back(n.empty() ? 0 : std::stoi(n));
                if (bytes[end] == 'H') {
                    y = p.empty() ? 0 : p.at(0) - 1;
                    x = p.size() < 2 ? 0 : p.at(1) - 1;
                } else if (bytes[end] == 'm') {
                    for (const int v : p.empty() ? std::vector<int>{0} : p) {
                        if (v == 0)
                            fg = 7, bg = 0, bold = blink = false;
                        else if (v == 1)
                            bold = true;
                        else if (v == 5)
                            blink = true;
                        else if (v >= 30 && v <= 37)
                            fg = v - 30;
                        else if (v >= 40 && v <= 47)
                            bg = v - 40;
                        else
                            ADD_FAILURE() << "SGR " << v;
                    }
                } else {
                    ADD_FAILURE() << "CSI " << bytes[end];
                }
                i = end + 1;
                continue;
            }
            const auto code = static_cast<uint8_t>(bytes[i++]);
            ASSERT_TRUE(code >= 0x20 || (code != 0x0A && code != 0x0D && code != 0x1B && code != 0x09));
            ASSERT_LT(y, 25) << "written below the 25th row";
            cells[static_cast<size_t>(y) * 80 + x] = {code, fg + (bold ? 8 : 0), bg + (blink ? 8 : 0)};
            if (++x == 80) x = 0, ++y;
        }
    }

    // What the eye sees of a cell as the writer's TextCell: a half block or space as its
    // two halves' colours, a character as it is.
    TextCell seen(size_t i) const {
        const Cell& c = cells[i];
        switch (c.code) {
            case 0xDF:
                return {0, static_cast<uint8_t>(c.fg), static_cast<uint8_t>(c.bg)};
            case 0xDC:
                return {0, static_cast<uint8_t>(c.bg), static_cast<uint8_t>(c.fg)};
            case 0xDB:
                return {0, static_cast<uint8_t>(c.fg), static_cast<uint8_t>(c.fg)};
            default:
                return {c.code, static_cast<uint8_t>(c.fg), static_cast<uint8_t>(c.bg)};
        }
    }

    std::string row(int r) const {
        std::string line;
        for (int k = 0; k < 80; ++k) line += static_cast<char>(cells[static_cast<size_t>(r) * 80 + k].code);
        return line;
    }
};

// `cells` as seen: a space of the picture (a half-block cell of one colour) and a space
// of a line look alike but for the line's pen, so those compare by their background.
void expectSeen(const AnsiScreen& screen, const std::vector<TextCell>& cells) {
    for (size_t i = 0; i < cells.size(); ++i) {
        TextCell want = cells[i], got = screen.seen(i);
        if (got.code == ' ') got = {0, got.bg, got.bg};
        if (want.code == ' ') want = {0, want.bg, want.bg};
        ASSERT_EQ(got, want) << "cell " << i % 80 << "," << i / 80;
    }
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Recorded {
    int status;
    std::string file;
};

Recorded recordAnsi(const std::vector<std::string>& args) {
    char dir[] = "/tmp/bbstro-ansi-test-XXXXXX";
    const std::string path = std::string(mkdtemp(dir)) + "/art.ans";
    std::string command = "SOURCE_DATE_EPOCH=1000000000 " + std::string(BBSTRO_RECORD) + " -o " + path;
    for (const auto& a : args) command += " " + a;
    const int status = std::system(command.c_str());
    Recorded r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(path)};
    unlink(path.c_str());
    rmdir(dir);
    return r;
}

// Each line of the page as the record has it, without the spaces at either end, with the
// middle of its drawn glyphs in pixels.
struct PageLine {
    int y;
    double middle;
    std::string text;
};
std::vector<PageLine> linesOf(TextPage page) {
    std::vector<PageLine> lines;
    for (const TextLine* line : page) {
        std::string text;
        for (int k = 0; k < MAX_LINE_CHARS && line[2 + k]; ++k) text += static_cast<char>(line[2 + k]);
        const auto first = text.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        const auto last = text.find_last_not_of(' ');
        lines.push_back(
            {line[1], 2 * line[0] + 4.0 * static_cast<double>(first + last + 1), text.substr(first, last - first + 1)});
    }
    return lines;
}

TEST(AnsiFile, EveryLineOfThePageInItsRowOverTheRelief) {
    const ColourRegisters colours = showRegisters();
    for (const long n : {1L, 30L, 94L}) {
        SCOPED_TRACE("frame " + std::to_string(n));
        const Recorded r = recordAnsi({"--start", std::to_string(n)});
        ASSERT_EQ(r.status, 0);
        AnsiScreen screen;
        screen.read(r.file);
        ASSERT_EQ(screen.y, 25);  // 2,000 cells, no more, no less
        ASSERT_EQ(screen.x, 0);
        const TextPage& page = (n & PAGE_B_BIT) ? pageB : pageA;
        for (const PageLine& line : linesOf(page)) {
            // The row holding the middle of the glyphs' screen rows y - 1 .. y + 6.
            const std::string row = screen.row((line.y + 3) / 8);
            const auto at = row.find(line.text);
            ASSERT_NE(at, std::string::npos) << line.text << " not in " << row;
            // Centred where the picture has it: 4 pixels a column.
            EXPECT_LE(std::abs(static_cast<double>(at) + line.text.size() / 2.0 - line.middle / 4), 0.5) << line.text;
            for (size_t k = 0; k < line.text.size(); ++k) {
                const auto& cell = screen.cells[static_cast<size_t>((line.y + 3) / 8) * 80 + at + k];
                if (cell.code != ' ') {
                    EXPECT_EQ(cell.fg, 15) << line.text;  // white
                }
                EXPECT_EQ(cell.bg, 8) << line.text;  // on the shadow's dark grey
            }
        }
        // The rest is the relief in half blocks: exactly the text screen bbstro-term's cells
        // show in 16 colours (with bright backgrounds).
        std::vector<TextCell> cells;
        textModeCells(showFrame(n), colours, 80, 25, true, cells);
        expectSeen(screen, cells);
    }
}

TEST(AnsiFile, SauceRecordNamesTheBoardAndHowToShowIt) {
    const Recorded r = recordAnsi({"--start", "30"});
    ASSERT_EQ(r.status, 0);
    ASSERT_GT(r.file.size(), 129u);
    const std::string sauce = r.file.substr(r.file.size() - 128);
    const size_t dataSize = r.file.size() - 129;
    EXPECT_EQ(r.file[dataSize], '\x1a');                       // the end-of-file mark before it
    EXPECT_EQ(r.file.compare(dataSize - 4, 4, "\x1b[0m"), 0);  // the pen reset for what follows
    EXPECT_EQ(r.file.find('\x1a'), dataSize);                  // and no other
    EXPECT_EQ(sauce.substr(0, 7), "SAUCE00");
    std::string title = builtBoard().name;
    title.resize(35, ' ');
    EXPECT_EQ(sauce.substr(7, 35), title);
    EXPECT_EQ(sauce.substr(42, 20), std::string(20, ' '));  // author: none given
    EXPECT_EQ(sauce.substr(62, 20), std::string(20, ' '));  // group
    EXPECT_EQ(sauce.substr(82, 8), "20010909");             // SOURCE_DATE_EPOCH 1000000000
    const auto le = [&](size_t at, int bytes) {
        uint32_t v = 0;
        for (int k = bytes - 1; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(sauce[at + k]);
        return v;
    };
    EXPECT_EQ(le(90, 4), dataSize);
    EXPECT_EQ(sauce[94], 1);  // character
    EXPECT_EQ(sauce[95], 1);  // ANSi
    EXPECT_EQ(le(96, 2), 80u);
    EXPECT_EQ(le(98, 2), 25u);
    EXPECT_EQ(le(100, 2), 0u);
    EXPECT_EQ(le(102, 2), 0u);
    EXPECT_EQ(sauce[104], 0);     // no comment lines
    EXPECT_EQ(sauce[105], 0x0B);  // iCE colours, 8-pixel font, legacy aspect
    EXPECT_EQ(sauce.substr(106, 22), std::string("IBM VGA") + std::string(15, '\0'));

    // Author and group from the board (a board file's keys), the title its name.
    char dir[] = "/tmp/bbstro-ansi-board-XXXXXX";
    const std::string board = std::string(mkdtemp(dir)) + "/board.toml";
    std::ofstream(board) << "name = \"ORBIT\"\nauthor = \"JUV of TAVRE\"\ngroup = \"GLIMMERON\"\n";
    const Recorded named = recordAnsi({"--board", board, "--start", "30"});
    unlink(board.c_str());
    rmdir(dir);
    ASSERT_EQ(named.status, 0);
    const std::string fromBoard = named.file.substr(named.file.size() - 128);
    EXPECT_EQ(fromBoard.substr(7, 35), "ORBIT" + std::string(30, ' '));
    EXPECT_EQ(fromBoard.substr(42, 20), "JUV of TAVRE        ");
    EXPECT_EQ(fromBoard.substr(62, 20), "GLIMMERON           ");

    // The fields as given, cut to their size; the date as SAUCE has it.
    const std::string made = sauceRecord({"T", "an author of twenty c", "G", "19991231"}, 7);
    ASSERT_EQ(made.size(), 128u);
    EXPECT_EQ(made.substr(42, 20), "an author of twenty ");
    EXPECT_EQ(made.substr(62, 20), "G                   ");
}

// An animation: cursor home, the first frame whole, then each frame's changed cells. Read
// frame by frame the screen is each frame in turn; the file is the last one shown over
// the first, much smaller than whole frames, across a page change too.
TEST(AnsiFile, AnimationShowsEveryFrameInTurn) {
    const ColourRegisters colours = showRegisters();
    std::string stream;
    AnsiPen pen;
    std::vector<TextCell> before, cells;
    AnsiScreen screen;
    size_t wholeFrame = 0;
    for (long n = 60; n <= 70; ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        textModeCells(showFrame(n), colours, 80, 25, true, cells);
        std::string part;
        appendAnsiCells(part, cells, before.empty() ? nullptr : &before, pen);
        if (before.empty())
            wholeFrame = part.size();
        else if (n != 64) {
            EXPECT_LT(part.size(), wholeFrame / 2);  // (64: the second page appears)
        }
        if (before.empty()) screen.x = screen.y = 0;
        screen.read(part);
        expectSeen(screen, cells);
        stream += part;
        before = cells;
    }
    const Recorded r = recordAnsi({"--start", "60", "--frames", "11"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.file.substr(0, 7), "\x1b[0m\x1b[H");
    EXPECT_EQ(r.file.substr(7, stream.size()), stream);
    AnsiScreen fromFile;
    fromFile.read(r.file);
    expectSeen(fromFile, cells);
}

}  // namespace
