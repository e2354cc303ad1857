// sgr_cells_test.cpp -- the cells' writer read back as a screen reads it: in every style
// (the ANSI file's and the terminal's three depths in both charsets), what a reader of
// the bytes sees is the cells, from a cleared screen and after changes, wherever the
// block lies; a bright background only where iCE colours have one, and no control byte
// but the escapes on a terminal in code page 437.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/common/sgr_cells.h"
#include "text/cp437.h"

namespace {

constexpr uint8_t UPPER = 0xDF, LOWER = 0xDC, FULL = 0xDB;

// A screen as a terminal (or an ANSI viewer with iCE colours) keeps it: what each cell
// shows, as two colours (a block, a space) or a character in its pen.
struct ReadScreen {
    int columns, rows;
    std::vector<SgrCell> cells;
    int x = 0, y = 0;
    int32_t fg = 7, bg = 0;
    bool bold = false, blink = false;
    std::string fault;  // what no reader of the style should meet

    ReadScreen(int c, int r) : columns(c), rows(r), cells(static_cast<size_t>(c) * r) {}

    int32_t shownFg(const SgrStyle& s) const {
        return s.colours == SgrColours::ICE || s.colours == SgrColours::SIXTEEN ? fg + (bold ? 8 : 0) : fg;
    }
    int32_t shownBg(const SgrStyle& s) const { return s.colours == SgrColours::ICE ? bg + (blink ? 8 : 0) : bg; }

    void put(const SgrStyle& s, int code) {
        if (x >= columns) {  // a row's end wraps to the next
            x = 0;
            ++y;
        }
        if (y >= rows) {
            fault = "written past the screen";
            return;
        }
        const int32_t f = shownFg(s), b = shownBg(s);
        SgrCell& c = cells[static_cast<size_t>(y) * columns + x];
        if (code == UPPER)
            c = {f, b, 0};
        else if (code == LOWER)
            c = {b, f, 0};
        else if (code == FULL)
            c = {f, f, 0};
        else if (code == ' ')
            c = {b, b, 0};
        else
            c = {f, b, static_cast<uint8_t>(code)};
        ++x;
    }

    void sgr(const SgrStyle& s, const std::vector<int>& p) {
        for (size_t k = 0; k < p.size(); ++k) {
            const int v = p[k];
            const bool sixteen = s.colours == SgrColours::ICE || s.colours == SgrColours::SIXTEEN;
            if (v == 0) {
                fg = 7, bg = 0, bold = blink = false;
            } else if (v == 1 && sixteen) {
                bold = true;
            } else if (v == 5 && s.colours == SgrColours::ICE) {
                blink = true;
            } else if (v >= 30 && v <= 37 && sixteen) {
                fg = v - 30;
            } else if (v >= 40 && v <= 47 && sixteen) {
                bg = v - 40;
            } else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5 &&
                       s.colours == SgrColours::TWO_FIFTY_SIX) {
                (v == 38 ? fg : bg) = p[k + 2];
                k += 2;
            } else if ((v == 38 || v == 48) && k + 4 < p.size() && p[k + 1] == 2 &&
                       s.colours == SgrColours::TRUECOLOUR) {
                (v == 38 ? fg : bg) = p[k + 2] << 16 | p[k + 3] << 8 | p[k + 4];
                k += 4;
            } else {
                fault = "SGR " + std::to_string(v) + " is not of this style";
            }
        }
    }

    void read(const SgrStyle& s, const std::string& bytes) {
        for (size_t at = 0; at < bytes.size() && fault.empty();) {
            const auto b = static_cast<uint8_t>(bytes[at]);
            if (b == 0x1B) {
                if (at + 1 >= bytes.size() || bytes[at + 1] != '[') {
                    fault = "an escape that starts no sequence";
                    return;
                }
                std::vector<int> p(1, 0);
                size_t k = at + 2;
                for (; k < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[k])) || bytes[k] == ';'); ++k)
                    if (bytes[k] == ';')
                        p.push_back(0);
                    else
                        p.back() = p.back() * 10 + (bytes[k] - '0');
                if (k >= bytes.size()) {
                    fault = "a sequence cut short";
                    return;
                }
                if (bytes[k] == 'm')
                    sgr(s, p);
                else if (bytes[k] == 'H' && p.size() == 2)
                    y = p[0] - 1, x = p[1] - 1;
                else if (bytes[k] == 'C')
                    x += p[0];
                else
                    fault = std::string("a sequence ending in ") + bytes[k];
                at = k + 1;
                continue;
            }
            if (b < 0x20 && s.characters != SgrCharacters::FILE_CP437) {
                fault = "control byte " + std::to_string(b) + " on a terminal";
                return;
            }
            if (s.characters == SgrCharacters::UTF8) {
                char32_t c = 0;
                const int length = readUtf8(bytes, at, c);
                if (length <= 0) {
                    fault = "not UTF-8";
                    return;
                }
                put(s, c == 0x2580 ? UPPER : c == 0x2584 ? LOWER : c == 0x2588 ? FULL : cp437OfUnicode(c));
                at += static_cast<size_t>(length);
            } else {
                put(s, b);
                ++at;
            }
        }
    }
};

// What a reader should see of a cell: a character that draws as a block or a space
// shows as one; a terminal in code page 437 is sent, for what it would take as a control,
// the ASCII look-alike of a page's mark in 0x10..0x1F (arrows, triangles), else '?'.
SgrCell seen(const SgrStyle& s, SgrCell c) {
    if (c.code == 0) return c.top == c.bottom ? SgrCell{c.top, c.top, 0} : c;
    if (c.code < 0x20 && s.characters == SgrCharacters::CP437)
        c.code = c.code >= 0x10 ? static_cast<uint8_t>("><|!PS-|^v><L-^v"[c.code - 0x10]) : '?';
    if (c.code == UPPER) return {c.top, c.bottom, 0};
    if (c.code == LOWER) return {c.bottom, c.top, 0};
    if (c.code == FULL) return {c.top, c.top, 0};
    if (c.code == ' ') return {c.bottom, c.bottom, 0};
    return c;
}

// Cells a style can show: the file's 16 each way; the terminal's 16 on 8 (a half-block cell
// with at most one bright half, as the text screen makes them), 256 or 24-bit colours.
// Characters are any code page 437 byte but the file's five controls (refused before).
SgrCell randomCell(const SgrStyle& s, std::mt19937& random) {
    const auto pick = [&](int n) { return static_cast<int32_t>(random() % static_cast<unsigned>(n)); };
    const auto colour = [&] {
        switch (s.colours) {
            case SgrColours::ICE:
            case SgrColours::SIXTEEN:
                return pick(16);
            case SgrColours::TWO_FIFTY_SIX:
                return pick(256);
            case SgrColours::TRUECOLOUR:
                return pick(4) == 0 ? pick(1 << 24) : pick(4) * 0x404040;  // repeats, for the pen to keep
        }
        return 0;
    };
    SgrCell c{colour(), colour(), 0};
    if (pick(3) == 0) c.bottom = c.top;
    if (pick(5) == 0) {
        do c.code = static_cast<uint8_t>(1 + pick(255));
        while (s.characters == SgrCharacters::FILE_CP437 &&
               (c.code == 0x09 || c.code == 0x0A || c.code == 0x0D || c.code == 0x1A || c.code == 0x1B));
    }
    if (s.colours == SgrColours::SIXTEEN) {
        if (c.code != 0 || (c.top != c.bottom && c.top >= 8)) c.bottom &= 7;
    }
    return c;
}

TEST(SgrCells, EveryStyleReadsBackAsItsCells) {
    const struct {
        const char* name;
        SgrStyle style;
        SgrBlock block;  // of a screen of 80x25 (the file: all of it)
    } cases[] = {
        {"ANSI file", {SgrColours::ICE, SgrCharacters::FILE_CP437, SgrGaps::FIXED}, {0, 0, 80, 25}},
        {"16 colours, code page 437", {SgrColours::SIXTEEN, SgrCharacters::CP437, SgrGaps::BY_COST}, {6, 1, 67, 23}},
        {"16 colours, UTF-8", {SgrColours::SIXTEEN, SgrCharacters::UTF8, SgrGaps::BY_COST}, {0, 0, 80, 25}},
        {"256 colours", {SgrColours::TWO_FIFTY_SIX, SgrCharacters::UTF8, SgrGaps::BY_COST}, {3, 2, 40, 12}},
        {"truecolour, code page 437", {SgrColours::TRUECOLOUR, SgrCharacters::CP437, SgrGaps::BY_COST}, {1, 0, 78, 25}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(7);
        const size_t count = static_cast<size_t>(c.block.columns) * c.block.rows;
        std::vector<SgrCell> now(count), sent(count);
        for (SgrCell& cell : now) cell = randomCell(c.style, random);
        ReadScreen screen(80, 25);
        SgrPen pen;
        std::string out;
        if (c.style.gaps == SgrGaps::FIXED) {
            appendSgrCells(out, c.style, pen, now.data(), now.size());  // a file's first frame, whole
            sent = now;
        } else {
            const std::vector<uint8_t> all(count, 1);
            appendSgrChanges(out, c.style, pen, c.block, now.data(), all.data(), sent.data());
        }
        screen.read(c.style, out);
        // Then frames of changes: runs, lone cells and gaps of every length between them.
        for (int frame = 0; frame <= 40 && screen.fault.empty(); ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            for (int y = 0; y < c.block.rows; ++y)
                for (int x = 0; x < c.block.columns; ++x) {
                    const SgrCell want = seen(c.style, now[static_cast<size_t>(y) * c.block.columns + x]);
                    const SgrCell& shown = screen.cells[static_cast<size_t>(y + c.block.row) * 80 + c.block.column + x];
                    ASSERT_EQ(shown, want)
                        << x << "," << y << ": shown " << shown.top << "/" << shown.bottom << " '" << int{shown.code}
                        << "', wanted " << want.top << "/" << want.bottom << " '" << int{want.code} << "'";
                }
            std::vector<uint8_t> changed(count, 0);
            const int share = 1 + frame % 9;  // cells in 9 that change
            for (size_t i = 0; i < count; ++i)
                if (static_cast<int>(random() % 9) < share) {
                    const SgrCell before = now[i];
                    now[i] = randomCell(c.style, random);
                    changed[i] = now[i] != before;
                }
            out.clear();
            appendSgrChanges(out, c.style, pen, c.block, now.data(), changed.data(), sent.data());
            screen.read(c.style, out);
            for (size_t i = 0; i < count; ++i) {
                if (changed[i]) {
                    ASSERT_EQ(sent[i], now[i]) << "cell " << i << " written but not noted";
                }
            }
        }
        EXPECT_EQ(screen.fault, "");
    }
}

// A cell that differs from the screen but was not picked (a frame's budget held it back)
// is still written as it now is when it lies in a short gap between two changes: `sent`
// must say so, or the cell would never be sent again once it went back to what `sent`
// said, and the screen would keep the colour it had in between.
TEST(SgrCells, EveryCellWrittenIsNotedAsSent) {
    const SgrStyle style{SgrColours::SIXTEEN, SgrCharacters::UTF8, SgrGaps::BY_COST};
    const SgrCell before{1, 1, 0}, after{2, 2, 0};
    std::vector<SgrCell> sent(3, before);
    const std::vector<SgrCell> now(3, after);
    const uint8_t changed[] = {1, 0, 1};  // the middle one held back
    SgrPen pen;
    std::string out;
    appendSgrChanges(out, style, pen, {0, 0, 3, 1}, now.data(), changed, sent.data());
    ReadScreen screen(80, 25);
    screen.read(style, out);
    ASSERT_EQ(screen.fault, "");
    ASSERT_NE(screen.cells[1], SgrCell{}) << "the gap was moved over: nothing to see here";
    for (size_t i = 0; i < now.size(); ++i) EXPECT_EQ(seen(style, sent[i]), screen.cells[i]) << "cell " << i;
}

}  // namespace
