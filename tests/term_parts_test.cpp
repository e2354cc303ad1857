// term_parts_test.cpp -- bbstro-term's pieces without the program: the terminal's answers
// told from keys, the picture's placement, and the cells (their colours, their rate,
// the lines as characters) and kitty frames as a terminal would show them.
#include "term_run.h"

namespace {

TEST(TerminalInput, AnswersAreToldFromKeys) {
    struct Case {
        const char* name;
        std::string bytes;
        bool flush, expectCursor;
        int keys;
        size_t left;  // bytes kept for later
        int attributes;
        bool sixel, kitty;
        int cellWidth, cellHeight, row, column;
    };
    const Case cases[] = {
        {"a letter", "a", false, false, 1, 0, 0, false, false, 0, 0, 0, 0},
        {"Ctrl+C is a key (the keyboard is raw)", "\x03", false, false, 1, 0, 0, false, false, 0, 0, 0, 0},
        {"device attributes with sixel", "\x1b[?62;4;22c", false, false, 0, 0, 1, true, false, 0, 0, 0, 0},
        {"device attributes without", "\x1b[?1;2c", false, false, 0, 0, 1, false, false, 0, 0, 0, 0},
        {"4 as the class is not sixel", "\x1b[?4c", false, false, 0, 0, 1, false, false, 0, 0, 0, 0},
        {"two answers", "\x1b[?1;2c\x1b[?1;2c", false, false, 0, 0, 2, false, false, 0, 0, 0, 0},
        {"a BBS client's (CTerm) answer", "\x1b[=67;84;101;114;109;1;316c", false, false, 0, 0, 1, false, false, 0, 0,
         0, 0},
        {"secondary attributes are no key", "\x1b[>0;10;1c", false, false, 0, 0, 0, false, false, 0, 0, 0, 0},
        {"a size past any screen stops at 9999", "\x1b[6;99999999999;8t", false, false, 0, 0, 0, false, false, 8, 9999,
         0, 0},
        {"an arrow key", "\x1b[A", false, false, 1, 0, 0, false, false, 0, 0, 0, 0},
        {"F1 as SS3", "\x1bOP", false, false, 1, 0, 0, false, false, 0, 0, 0, 0},
        {"Alt+x", "\x1bx", false, false, 1, 0, 0, false, false, 0, 0, 0, 0},
        {"a lone Escape waits for more", "\x1b", false, false, 0, 1, 0, false, false, 0, 0, 0, 0},
        {"a lone Escape that stayed alone is a key", "\x1b", true, false, 1, 0, 0, false, false, 0, 0, 0, 0},
        {"an answer cut short waits", "q\x1b[?62;", false, false, 1, 6, 0, false, false, 0, 0, 0, 0},
        {"kitty says OK", "\x1b_Gi=31;OK\x1b\\", false, false, 0, 0, 0, false, true, 0, 0, 0, 0},
        {"kitty says no", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\", false, false, 0, 0, 0, false, false, 0, 0, 0, 0},
        {"the cell size", "\x1b[6;16;8t", false, false, 0, 0, 0, false, false, 8, 16, 0, 0},
        {"the cursor, asked for", "\x1b[25;80R", false, true, 0, 0, 0, false, false, 0, 0, 25, 80},
        {"the same bytes unasked are a key (Shift+F3)", "\x1b[1;2R", false, false, 1, 0, 0, false, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::string input = c.bytes;
        TerminalAnswers answers;
        answers.expectCursor = c.expectCursor;
        EXPECT_EQ(takeInput(input, answers, c.flush), c.keys) << c.name;
        EXPECT_EQ(input.size(), c.left) << c.name;
        EXPECT_EQ(answers.deviceAttributes, c.attributes) << c.name;
        EXPECT_EQ(answers.sixel, c.sixel) << c.name;
        EXPECT_EQ(answers.kitty, c.kitty) << c.name;
        EXPECT_EQ(answers.cellWidth, c.cellWidth) << c.name;
        EXPECT_EQ(answers.cellHeight, c.cellHeight) << c.name;
        EXPECT_EQ(answers.cursorRow, c.row) << c.name;
        EXPECT_EQ(answers.cursorColumn, c.column) << c.name;
    }
}

TEST(Placement, FourByThreeCentredInTheTextArea) {
    struct Case {
        TerminalSize size;
        Placement expected;
    };
    const Case cases[] = {
        {{80, 25, 0, 0}, {6, 0, 67, 25}},       // cells taken as 1:2: 4:3 of 25 rows is 66.7 columns
        {{120, 40, 0, 0}, {6, 0, 107, 40}},     //
        {{40, 25, 0, 0}, {0, 5, 40, 15}},       // narrow: the width decides
        {{80, 25, 640, 400}, {6, 0, 67, 25}},   // 8x16 cells, as assumed
        {{80, 25, 800, 250}, {23, 0, 33, 25}},  // square cells
        {{1, 1, 0, 0}, {0, 0, 1, 1}},           // never nothing
    };
    for (const Case& c : cases) {
        const Placement p = placePicture(c.size);
        EXPECT_EQ(p.column, c.expected.column) << c.size.columns << "x" << c.size.rows;
        EXPECT_EQ(p.row, c.expected.row) << c.size.columns << "x" << c.size.rows;
        EXPECT_EQ(p.columns, c.expected.columns) << c.size.columns << "x" << c.size.rows;
        EXPECT_EQ(p.rows, c.expected.rows) << c.size.columns << "x" << c.size.rows;
    }
}

TEST(TermStream, TheSameFrameTwiceSendsNothing) {
    ColourRegisters registers;
    std::memcpy(registers.level.data(), basePalette.data(), 768);
    std::string error, out;
    for (CellColours colours : {CellColours::SIXTEEN, CellColours::TWO_FIFTY_SIX, CellColours::TRUECOLOUR}) {
        ASSERT_TRUE(startCells({0, 0, 67, 25}, colours, Charset::UTF8, 0, error)) << error;
        out.clear();
        Surface frame;
        std::memcpy(frame.data(), recordedFrame(10), SURFACE_SIZE);
        encodeCells(frame, registers, out);
        EXPECT_GT(out.size(), 67u * 25u);
        out.clear();
        encodeCells(frame, registers, out);
        EXPECT_EQ(out, "");
    }
    stopCells();
}

// In truecolour each half cell is the mean of the picture's pixels under it, each channel
// rounded to the nearest level, at every size: from one cell (a half of 32000 pixels) to
// more cells than pixels, over a frame of the show and over a screen all at full white
// (the largest sums there are).
TEST(CellPicture, TruecolourHalvesAreTheMeansOfTheirPixels) {
    const ColourRegisters registers = showRegisters();
    Surface white;
    white.fill(TEXT_COLOUR);
    ASSERT_EQ(expandLevel(registers.level[3 * TEXT_COLOUR]), 255);
    Surface shown;
    std::memcpy(shown.data(), recordedFrame(30), SURFACE_SIZE);
    // The pixels [start, end) of part k of `parts` over `size`, at least one.
    const auto range = [](int k, int parts, int size) {
        const int start = std::min(k * size / parts, size - 1);
        return std::make_pair(start, std::max((k + 1) * size / parts, start + 1));
    };
    setCellText(CellText::PICTURE);
    for (const auto& [columns, rows] : {std::pair{1, 1}, {7, 3}, {67, 25}, {320, 100}, {333, 120}})
        for (const Surface* frame : {&shown, &white}) {
            SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows) + (frame == &white ? " white" : ""));
            std::string error, out;
            ASSERT_TRUE(startCells({0, 0, columns, rows}, CellColours::TRUECOLOUR, Charset::UTF8, 0, error)) << error;
            encodeCells(*frame, registers, out);
            ShownCells cells(columns, rows);
            cells.read(out, false);
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < columns; ++x) {
                    int colour[2];
                    for (int half = 0; half < 2; ++half) {
                        const auto [left, right] = range(x, columns, SCREEN_WIDTH);
                        const auto [top, bottom] = range(2 * y + half, 2 * rows, SCREEN_HEIGHT);
                        long sums[3] = {0, 0, 0};
                        for (int py = top; py < bottom; ++py)
                            for (int px = left; px < right; ++px)
                                for (int k = 0; k < 3; ++k)
                                    sums[k] += expandLevel(registers.level[3 * (*frame)[py * SCREEN_WIDTH + px] + k]);
                        const long count = static_cast<long>(right - left) * (bottom - top);
                        colour[half] = 0;
                        for (const long sum : sums)
                            colour[half] = colour[half] << 8 | static_cast<int>((sum + count / 2) / count);
                    }
                    ASSERT_EQ(cells.cells[static_cast<size_t>(y) * columns + x], std::make_pair(colour[0], colour[1]))
                        << x << "," << y;
                }
        }
    setCellText(CellText::AUTO);
    stopCells();
}

// At 30 frames a second and bbstro-term's default rate, an 80x25 terminal in truecolour
// gets three seconds of the show within the rate, each frame within its share; without
// the limit the same frames would take several times as much.
TEST(CellRate, TruecolourAt80x25KeepsToTheRate) {
    const ColourRegisters registers = showRegisters();
    const Placement place = placePicture({80, 25, 0, 0});
    constexpr size_t BUDGET = CELLS_RATE / 30;
    std::string error, out;
    size_t total[2] = {0, 0};
    for (int limited = 0; limited < 2; ++limited) {
        ASSERT_TRUE(startCells(place, CellColours::TRUECOLOUR, Charset::UTF8, limited ? BUDGET : 0, error)) << error;
        for (int n = 1; n <= 90; ++n) {
            Surface frame;
            std::memcpy(frame.data(), recordedFrame(n), SURFACE_SIZE);
            out.clear();
            encodeCells(frame, registers, out);
            if (limited) {
                EXPECT_LE(out.size(), BUDGET) << "frame " << n;
            }
            total[limited] += out.size();
        }
    }
    stopCells();
    EXPECT_LE(total[1], 3 * CELLS_RATE);
    EXPECT_GT(total[0], 2 * total[1]);  // the limit has work to do here
}

// Under a rate far below what the show's changes take, the picture still gets there:
// held still, it is sent in full within a few seconds, each frame within the budget, and
// the terminal then shows what an unlimited encoder would. From a cleared screen that is
// exactly the picture; after the show has moved, the same picture to the tolerance the
// unlimited encoder keeps (a cell is resent only when it moved further).
TEST(CellRate, AStillPictureIsReachedInFull) {
    const ColourRegisters registers = showRegisters();
    const Placement place = placePicture({80, 25, 0, 0});
    struct Case {
        CellColours colours;
        int tolerance;  // levels a channel, as the encoder resends
    };
    for (const Case c :
         {Case{CellColours::SIXTEEN, 0}, Case{CellColours::TWO_FIFTY_SIX, 40}, Case{CellColours::TRUECOLOUR, 16}}) {
        SCOPED_TRACE(static_cast<int>(c.colours));
        const bool sixteen = c.colours == CellColours::SIXTEEN;
        std::string error, out;
        Surface still;
        std::memcpy(still.data(), recordedFrame(120), SURFACE_SIZE);
        ShownCells unlimited(80, 25);
        ASSERT_TRUE(startCells(place, c.colours, Charset::UTF8, 0, error)) << error;
        encodeCells(still, registers, out);
        unlimited.read(out, sixteen);

        for (int moving : {0, 60}) {
            SCOPED_TRACE(moving);
            constexpr size_t BUDGET = 500;
            ASSERT_TRUE(startCells(place, c.colours, Charset::UTF8, BUDGET, error)) << error;
            ShownCells limited(80, 25);
            Surface frame;
            for (int n = 1; n <= moving; ++n) {
                std::memcpy(frame.data(), recordedFrame(60 + n), SURFACE_SIZE);
                out.clear();
                encodeCells(frame, registers, out);
                limited.read(out, sixteen);
            }
            int frames = 0;
            for (;; ++frames) {
                ASSERT_LT(frames, 300) << "still not all sent after 10 seconds";
                out.clear();
                encodeCells(still, registers, out);
                if (out.empty()) break;
                EXPECT_LE(out.size(), BUDGET);
                limited.read(out, sixteen);
            }
            EXPECT_GT(frames, 3);  // the budget did hold it back
            for (size_t i = 0; i < limited.cells.size(); ++i) {
                const auto [top, bottom] = limited.cells[i];
                const auto [wantTop, wantBottom] = unlimited.cells[i];
                if (moving == 0 || c.tolerance == 0 || wantTop < 0) {  // (outside the picture: untouched)
                    ASSERT_EQ(limited.cells[i], unlimited.cells[i]) << "cell " << i;
                    continue;
                }
                ASSERT_TRUE(top >= 0 && bottom >= 0) << "cell " << i;
                for (int k = 0; k < 3; ++k) {
                    ASSERT_LE(std::abs(shownChannels(top, c.colours)[k] - shownChannels(wantTop, c.colours)[k]),
                              c.tolerance)
                        << "cell " << i;
                    ASSERT_LE(std::abs(shownChannels(bottom, c.colours)[k] - shownChannels(wantBottom, c.colours)[k]),
                              c.tolerance)
                        << "cell " << i;
                }
            }
        }
    }
    stopCells();
}

// In 16 colours the cells are the text screen of bbstro-record's ANSI art, cell for cell
// (with the eight backgrounds a terminal has): the relief in half blocks by the same rule,
// each line of the page as its characters in the text's colour. In every depth the lines
// are there as characters, in UTF-8 or code page 437; as picture, none is.
TEST(CellText, TheLinesAreCharactersOverTheRelief) {
    const ColourRegisters registers = showRegisters();
    const Placement place = placePicture({80, 25, 0, 0});
    // A character of code page 437 as UTF-8: one, two (U+00B7 "·", a board's decoration) or
    // three bytes.
    const auto utf8Of16 = [](uint16_t u) {
        if (u < 0x80) return std::string(1, static_cast<char>(u));
        if (u < 0x800) return std::string{static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))};
        return std::string{static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (u & 0x3F))};
    };
    for (const long n : {30L, 94L}) {
        Surface frame;
        std::memcpy(frame.data(), recordedFrame(static_cast<int>(n)), SURFACE_SIZE);
        std::vector<TextCell> want;
        textModeCells(frame, registers, place.columns, place.rows, false, want);
        for (CellColours colours : {CellColours::SIXTEEN, CellColours::TWO_FIFTY_SIX, CellColours::TRUECOLOUR})
            for (Charset charset : {Charset::UTF8, Charset::CP437}) {
                SCOPED_TRACE("frame " + std::to_string(n) + " depth " + std::to_string(static_cast<int>(colours)) +
                             (charset == Charset::CP437 ? " cp437" : " utf-8"));
                std::string error, out;
                ASSERT_TRUE(startCells(place, colours, charset, 0, error)) << error;
                encodeCells(frame, registers, out);
                if (charset == Charset::CP437) {
                    // The blocks and the characters are single bytes: as UTF-8 for the reader.
                    std::string utf8;
                    for (const char c : out) {
                        const auto b = static_cast<uint8_t>(c);
                        if (b < 0x80) {
                            utf8 += c;
                            continue;
                        }
                        utf8 += utf8Of16(CP437_UNICODE[b]);
                    }
                    out = utf8;
                }
                ShownCells shown(80, 25);
                shown.read(out, colours == CellColours::SIXTEEN);
                for (int y = 0; y < place.rows; ++y)
                    for (int x = 0; x < place.columns; ++x) {
                        const TextCell& w = want[static_cast<size_t>(y) * place.columns + x];
                        const size_t i = static_cast<size_t>(y + place.row) * 80 + place.column + x;
                        std::string character;
                        if (w.code) character = utf8Of16(CP437_UNICODE[w.code]);
                        if (character == " ") character = "";  // a space reads as the picture's
                        ASSERT_EQ(shown.text[i] == " " ? "" : shown.text[i], character) << x << "," << y;
                        if (colours == CellColours::SIXTEEN && character.empty() && !w.code) {
                            ASSERT_EQ(shown.cells[i], std::make_pair(int{w.fg}, int{w.bg})) << x << "," << y;
                        }
                    }
            }
    }
    setCellText(CellText::PICTURE);
    std::string error, out;
    ASSERT_TRUE(startCells(place, CellColours::TWO_FIFTY_SIX, Charset::UTF8, 0, error)) << error;
    Surface frame;
    std::memcpy(frame.data(), recordedFrame(30), SURFACE_SIZE);
    encodeCells(frame, registers, out);
    ShownCells shown(80, 25);
    shown.read(out, false);
    for (const std::string& t : shown.text) EXPECT_TRUE(t.empty() || t == " ") << t;
    setCellText(CellText::AUTO);
    stopCells();
    // Characters unless every pixel has a half block: a picture of 320x120 cells.
    EXPECT_TRUE(cellTextShown({0, 0, 319, 120}));
    EXPECT_TRUE(cellTextShown({0, 0, 320, 119}));
    EXPECT_FALSE(cellTextShown({0, 0, 320, 120}));
}

// A frame cut short, by where: its string closed (the ESC of an ESC \\ already sent gets
// its backslash), and a kitty picture that kitty still waits on given its empty last chunk.
TEST(KittyFrames, ACutFrameIsEnded) {
    const std::string end = "\x1b_Gm=0;\x1b\\";
    const std::string first = "\x1b[1;7H\x1b_Ga=T,f=24,o=z,s=320,v=200,i=1,c=67,r=25,C=1,q=2,m=1;AAAA\x1b\\";
    const struct {
        const char* name;
        std::string sent, ending;
    } cases[] = {
        {"nothing sent", "", ""},
        {"before the picture", "\x1b[1;7", ""},
        {"inside the first chunk", first.substr(0, first.size() - 4), "\x1b\\" + end},
        {"inside its keys, before m", first.substr(0, 30), "\x1b\\"},
        {"inside its keys, m=1 sent", first.substr(0, first.find("m=1") + 3), "\x1b\\" + end},
        {"inside the ESC \\ that closes it", first.substr(0, first.size() - 1), "\\" + end},
        {"between chunks", first, end},
        {"inside a continuation's keys", first + "\x1b_Gm", "\x1b\\" + end},
        {"inside a continuation", first + "\x1b_Gm=1;AAAA", "\x1b\\" + end},
        {"inside the last chunk", first + "\x1b_Gm=0;AA", "\x1b\\"},
        {"inside the delete", first + "\x1b_Gm=0;AAAA\x1b\\\x1b_Ga=d,d=I", "\x1b\\"},
        {"after the delete", first + "\x1b_Gm=0;AAAA\x1b\\\x1b_Ga=d,d=I,i=2,q=2\x1b\\\x1b[", ""},
        {"inside a sixel", "\x1bPq#0;2;0;0;0~~", "\x1b\\"},
        {"after a sixel", "\x1bPq#0;2;0;0;0~~\x1b\\\x1b[", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(endOfCutPicture(c.sent), c.ending) << c.name;
}

// Kitty frames take turns between two image ids: each frame's delete removes the image
// before it, never the one it has just sent.
TEST(KittyFrames, EachDeleteRemovesThePreviousImage) {
    const ColourRegisters registers = showRegisters();
    const Placement place = placePicture({80, 25, 640, 400});
    const auto value = [](const std::string& command, const char* key) {
        const size_t at = command.find(key);
        return at == std::string::npos
                   ? -1
                   : static_cast<int>(std::strtol(command.c_str() + at + std::strlen(key), nullptr, 10));
    };
    int previous = -1;
    for (int n = 1; n <= 5; ++n) {
        Surface frame;
        std::memcpy(frame.data(), recordedFrame(n), SURFACE_SIZE);
        std::string out;
        encodeKitty(frame, registers, place, out);
        int shown = -1, deleted = -1;
        for (const std::string& command : strings(out, "\x1b_G")) {
            if (command.find("a=T") != std::string::npos) shown = value(command, ",i=");
            if (command.find("a=d") != std::string::npos) {
                EXPECT_EQ(deleted, -1) << "one delete a frame";
                EXPECT_GT(out.find(command), out.find("a=T")) << "the delete after the new picture";
                deleted = value(command, ",i=");
            }
        }
        ASSERT_GT(shown, 0);
        EXPECT_NE(deleted, shown) << "frame " << n;
        if (previous > 0) {
            EXPECT_EQ(deleted, previous) << "frame " << n;
        }
        previous = shown;
    }
}

}  // namespace
