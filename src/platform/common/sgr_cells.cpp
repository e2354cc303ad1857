// sgr_cells.cpp -- the cells' bytes: the pen set only where it changes, the block that
// needs the fewest pen changes, cursor moves over what stays.
#include "platform/common/sgr_cells.h"

#include <charconv>
#include <initializer_list>

#include "text/cp437.h"

namespace {

// The three blocks as the screen takes them.
struct Glyphs {
    const char *upper, *lower, *full;
    int size;  // bytes a block
};
constexpr Glyphs UTF8_GLYPHS = {"\xe2\x96\x80", "\xe2\x96\x84", "\xe2\x96\x88", 3};
constexpr Glyphs CP437_GLYPHS = {"\xdf", "\xdc", "\xdb", 1};

const Glyphs& glyphsOf(const SgrStyle& style) {
    return style.characters == SgrCharacters::UTF8 ? UTF8_GLYPHS : CP437_GLYPHS;
}

// A number in decimal (std::to_chars: snprintf's reading of its format was a tenth of a
// terminal frame's work).
void appendNumber(std::string& out, int number) {
    char digits[12];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// ESC [ row ; column H: the cursor to a cell (0-based).
void moveTo(std::string& out, int row, int column) {
    out += "\x1b[";
    appendNumber(out, row + 1);
    out += ';';
    appendNumber(out, column + 1);
    out += 'H';
}

class Parameters {
  public:
    explicit Parameters(std::string& out) : out_(out) {}
    void add(std::initializer_list<int> numbers) {
        for (const int number : numbers) {
            if (!first_) out_ += ';';
            first_ = false;
            appendNumber(out_, number);
        }
    }

  private:
    std::string& out_;
    bool first_ = true;
};

// ICE: a bright colour turned off, or a pen not known, takes a reset, after which every
// part of the pen is said again.
void setIcePen(Parameters& p, const SgrPen& pen, int32_t fg, int32_t bg) {
    const bool reset = pen.fg < 0 || pen.bg < 0 || (pen.fg >= 8 && fg < 8) || (pen.bg >= 8 && bg < 8);
    if (reset) p.add({0});
    if (fg >= 8 && (reset || pen.fg < 8)) p.add({1});
    if (bg >= 8 && (reset || pen.bg < 8)) p.add({5});
    if (reset || (fg & 7) != (pen.fg & 7)) p.add({30 + (fg & 7)});
    if (reset || (bg & 7) != (pen.bg & 7)) p.add({40 + (bg & 7)});
}

// SIXTEEN: bold on or off goes by "0", the one reset every ANSI terminal knows, so both
// colours follow it (black behind where the background is not known).
void setSixteenPen(Parameters& p, SgrPen& pen, int32_t fg, int32_t& bg) {
    if (fg != pen.fg && fg >= 0 && ((fg >= 8) != pen.bold || pen.fg < 0)) {
        pen.bold = fg >= 8;
        p.add({0});
        if (pen.bold) p.add({1});
        p.add({30 + (fg & 7), 40 + ((bg < 0 ? 0 : bg) & 7)});
        if (bg < 0) bg = 0;
    } else {
        if (fg != pen.fg) p.add({30 + (fg & 7)});
        if (bg != pen.bg) p.add({40 + (bg & 7)});
    }
}

// The pen to (fg, bg) in one SGR sequence. -1 leaves a colour as it is.
void setPen(std::string& out, const SgrStyle& style, SgrPen& pen, int32_t fg, int32_t bg) {
    if (fg < 0) fg = pen.fg;
    if (bg < 0) bg = pen.bg;
    if (fg == pen.fg && bg == pen.bg) return;
    out += "\x1b[";
    Parameters p(out);
    switch (style.colours) {
        case SgrColours::ICE:
            setIcePen(p, pen, fg, bg);
            break;
        case SgrColours::SIXTEEN:
            setSixteenPen(p, pen, fg, bg);
            break;
        case SgrColours::TWO_FIFTY_SIX:
            if (fg != pen.fg) p.add({38, 5, fg});
            if (bg != pen.bg) p.add({48, 5, bg});
            break;
        case SgrColours::TRUECOLOUR:
            if (fg != pen.fg) p.add({38, 2, (fg >> 16) & 255, (fg >> 8) & 255, fg & 255});
            if (bg != pen.bg) p.add({48, 2, (bg >> 16) & 255, (bg >> 8) & 255, bg & 255});
            break;
    }
    out += 'm';
    pen.fg = fg;
    pen.bg = bg;
}

// The foreground a space or a blank leaves as it is. A file's pen is said whole after a
// reset, so there one not known becomes `otherwise`.
int32_t keptForeground(const SgrStyle& style, const SgrPen& pen, int32_t otherwise) {
    return pen.fg < 0 && style.colours == SgrColours::ICE ? otherwise : pen.fg;
}

void appendCharacter(std::string& out, const SgrStyle& style, uint8_t code) {
    switch (style.characters) {
        case SgrCharacters::FILE_CP437:
            out += static_cast<char>(code);
            return;
        case SgrCharacters::CP437: {
            // Below 0x20 a terminal takes the byte as a control (ESC, a line feed): the
            // pages' marks there (arrows, triangles) as the ASCII that looks most like them.
            const char lookAlike = lookAlikeOfCp437(code);
            out += code >= 0x20 ? static_cast<char>(code) : lookAlike ? lookAlike : '?';
            return;
        }
        case SgrCharacters::UTF8:
            appendUtf8(out, unicodeOfCp437(code));
            return;
    }
}

// One cell at the cursor, with as few pen changes as its two colours allow.
void writeCell(std::string& out, const SgrStyle& style, SgrPen& pen, const SgrCell& cell) {
    const Glyphs& glyphs = glyphsOf(style);
    if (cell.code != 0) {
        // A file's space shows no foreground, so it keeps the pen's.
        const bool space = cell.code == ' ' && style.colours == SgrColours::ICE;
        setPen(out, style, pen, space ? keptForeground(style, pen, cell.top) : cell.top, cell.bottom);
        appendCharacter(out, style, cell.code);
        return;
    }
    if (cell.top == cell.bottom) {
        const bool brightOnly = style.colours == SgrColours::SIXTEEN && cell.top >= 8;  // exists only as a foreground
        if (cell.top == pen.bg && !brightOnly) {
            out += ' ';
        } else if (cell.top == pen.fg || brightOnly) {
            setPen(out, style, pen, cell.top, -1);
            out += glyphs.full;
        } else {
            setPen(out, style, pen, keptForeground(style, pen, 7), cell.top);
            out += ' ';
        }
        return;
    }
    // Upper half in the foreground, or lower half with the colours the other way round:
    // whichever needs fewer changes (and, on eight backgrounds, keeps a bright colour in
    // the foreground).
    bool upper = (cell.top == pen.fg) + (cell.bottom == pen.bg) >= (cell.bottom == pen.fg) + (cell.top == pen.bg);
    if (style.colours == SgrColours::SIXTEEN) {
        if (cell.bottom >= 8) upper = false;
        if (cell.top >= 8) upper = true;
    }
    setPen(out, style, pen, upper ? cell.top : cell.bottom, upper ? cell.bottom : cell.top);
    out += upper ? glyphs.upper : glyphs.lower;
}

// Whether the `count` cells of a gap are shorter written again (as they now are) than
// moved over, which they are when the pen fits them.
bool gapCheaperWritten(const SgrStyle& style, const SgrPen& pen, const SgrCell* gap, int count) {
    const int move = count < 10 ? 4 : 5;  // ESC [ n C
    int cost = 0;
    for (int k = 0; k < count; ++k) {
        const SgrCell& c = gap[k];
        if (c.code != 0) return false;
        if (c.top == c.bottom && c.top == pen.bg)
            cost += 1;  // a space
        else if ((c.top == pen.fg && c.bottom == pen.bg) || (c.top == pen.bg && c.bottom == pen.fg) ||
                 (c.top == c.bottom && c.top == pen.fg))
            cost += glyphsOf(style).size;
        else
            return false;
    }
    return cost < move;
}

constexpr int FIXED_GAP = 4;  // cells written again rather than moved over (ESC [ r ; c H is 6 to 8 bytes)

}  // namespace

void appendSgrCells(std::string& out, const SgrStyle& style, SgrPen& pen, const SgrCell* cells, size_t count) {
    for (size_t k = 0; k < count; ++k) writeCell(out, style, pen, cells[k]);
}

void appendSgrChanges(std::string& out, const SgrStyle& style, SgrPen& pen, const SgrBlock& block, const SgrCell* now,
                      const uint8_t* changed, SgrCell* sent) {
    for (int y = 0; y < block.rows; ++y) {
        int cursor = -1;  // the column the cursor stands at in this row, when known
        for (int x = 0; x < block.columns; ++x) {
            const size_t i = static_cast<size_t>(y) * block.columns + x;
            if (!changed[i]) continue;
            const int gap = x - cursor;
            const bool fixed = style.gaps == SgrGaps::FIXED;
            if (cursor < 0 || (fixed && gap > FIXED_GAP)) {
                moveTo(out, block.row + y, block.column + x);
            } else if (gap > 0 && (fixed || gapCheaperWritten(style, pen, &now[i - gap], gap))) {
                for (size_t k = i - gap; k < i; ++k) {
                    writeCell(out, style, pen, now[k]);
                    if (sent) sent[k] = now[k];
                }
            } else if (gap > 0) {
                out += "\x1b[";
                appendNumber(out, gap);
                out += 'C';
            }
            writeCell(out, style, pen, now[i]);
            if (sent) sent[i] = now[i];
            cursor = x + 1;
        }
    }
}
