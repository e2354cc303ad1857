// board_check.cpp -- the check of a board's values against the layout and the font.
#include "text/board_check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "text/cp437.h"
#include "text/glyphs.h"
#include "text/page_block.h"
#include "text/trimmed.h"

namespace {

// Cuts at each separator and keeps empty parts: "a;;b" gives "a", "" and "b", and an empty text
// gives one empty part. The result therefore has one part more than there are separators.
std::vector<std::string> split(std::string_view s, char separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = s.find(separator, from);
        parts.emplace_back(s.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return parts;
        from = at + 1;
    }
}

// At least four upper-case hex digits, so 0xE9 reads "U+00E9"; a larger code takes as many digits
// as it needs.
std::string codeName(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

// The value's characters as code page 437 bytes in `out`, or the rule it breaks.
std::string toCp437(std::string_view text, SettingKind kind, const std::string& label, std::string& out) {
    // An empty return means that no rule is broken. On a fault `out` keeps the characters
    // converted before it, so callers must look at the returned rule before they rely on the
    // bytes.
    out.clear();
    int nth = 0;
    for (std::size_t at = 0; at < text.size();) {
        // Counts characters, not bytes, so that a message points at what the sysop sees even after
        // multi-byte characters.
        ++nth;
        char32_t c = 0;
        const int n = readUtf8(text, at, c);
        if (n == 0)
            return label + "character " + std::to_string(nth) + " is not valid UTF-8 (write the value in UTF-8)";
        const std::string_view own = text.substr(at, n);
        at += n;
        // Refuses both control ranges, 0 to 31 and 127 to 159. The ASCII test below therefore only
        // has to look above 126 to leave exactly 32 to 126.
        if (c < 32 || (c >= 127 && c < 160))
            return label + "character " + std::to_string(nth) + " is the control character " + codeName(c) +
                   ": only characters that draw are allowed";
        if (kind == SettingKind::Ascii && c > 126)
            return label + "character " + std::to_string(nth) + " (\"" + std::string(own) + "\", " + codeName(c) +
                   ") is not printable ASCII: this value is printed on the terminal in the farewell, so only codes "
                   "32 to 126 are allowed";
        if (kind == SettingKind::Ascii && c == '$')
            return "may not contain \"$\": the farewell text ends at the first \"$\"";
        const int byte = cp437OfUnicode(c);
        if (byte < 0)
            return label + "character " + std::to_string(nth) + " (\"" + std::string(own) + "\", " + codeName(c) +
                   ") is not in code page 437, the character set of the show's font";
        out += static_cast<char>(byte);
    }
    return {};
}

// The rightmost column (0..7) in which the glyph of a code has ink, -1 for none.
int inkRight(const uint8_t* font, uint8_t code) {
    // ORs the eight rows together, so a bit is set when its column has ink in any row. Bit 7 is
    // column 0: combined bits 0x18 mean columns 3 and 4, and the result is 4.
    uint8_t bits = 0;
    for (int row = 0; row < GLYPH_SIZE; ++row) bits |= font[code * GLYPH_SIZE + row];
    for (int col = 7; col >= 0; --col)
        if ((bits >> (7 - col)) & 1) return col;
    return -1;
}

// The record of a setting's line when it holds `value` (the other lines do not matter).
std::vector<uint8_t> recordOf(Setting s, const std::string& value) {
    // Value-initialising leaves null pointers, so every field is first pointed at an empty string
    // and then the one under test is set. `empty` is as long as the longest list in BoardData (5
    // names); a longer list there needs a longer array here.
    BoardData board{};
    const char* empty[5] = {"", "", "", "", ""};
    for (int k = 0; k < SETTING_COUNT; ++k) {
        std::span<const char*> v = valuesOf(board, static_cast<Setting>(k));
        std::copy_n(empty, v.size(), v.begin());
    }
    // Sets the first value only, so this serves settings of a single text. The setting must also
    // have a page line, since pageLineOf(s) is used as an index below.
    valuesOf(board, s)[0] = value.c_str();
    PageWriter w;
    w.pageLine(PAGE_LINES[pageLineOf(s)], board);
    return {w.block.bytes.begin(), w.block.bytes.begin() + w.block.size};
}

// `position` counts the characters of the record, not those of the setting's value. `column` tells
// the two faults apart: -1 for a character past the drawn ones, otherwise the pixel column that
// lies off the picture.
struct Outside {
    int position = 0;  // of the first character outside (from 1), 0 for none
    int column = -1;   // the column its ink or shadow reaches, -1 past the 50 drawn
};

// The first character of a record that is not drawn (past the 50th) or whose ink, with its
// shadow one column right of it, passes the picture's right edge at column 319.
Outside firstOutside(const std::vector<uint8_t>& record, const uint8_t* font) {
    // The first byte holds the line's left edge in steps of two pixels. The characters start at
    // index 2, hence position = i - 1, and the loop leaves out the record's last byte.
    const int x = record[0] * 2;
    for (std::size_t i = 2; i + 1 < record.size(); ++i) {
        const int position = static_cast<int>(i) - 1;
        const uint8_t code = record[i];
        // A space draws nothing, so spaces may run past the 50th character or the right edge
        // without a fault.
        if (code == ' ') continue;
        if (position > MAX_LINE_CHARS) return {position, -1};
        const int right = inkRight(font, code);
        // The last +1 is the shadow. With x = 0, position 40 starts at column 312: a glyph whose
        // ink ends in its column 6 reaches 319 and fits, one with ink in column 7 reaches 320 and
        // does not.
        const int column = x + GLYPH_SIZE * (position - 1) + right + 1;
        if (right >= 0 && column > SCREEN_WIDTH - 1) return {position, column};
    }
    return {};
}

// Turns the position found by firstOutside into a message, or returns an empty text when the line
// fits. The verdict comes from the real glyphs, while the room quoted is measured in full blocks,
// so a value one character longer than that room can still pass if its last glyph is narrow
// enough.
std::string inkRule(Setting s, const std::string& bytes, const uint8_t* font) {
    const Outside out = firstOutside(recordOf(s, bytes), font);
    if (out.position == 0) return {};
    const std::string where = SETTINGS[s].where;
    if (out.column < 0)
        return where + ": a character stands at position " + std::to_string(out.position) +
               " of the line, and only the first 50 are drawn";
    const int length = static_cast<int>(bytes.size());
    const int room = roomOf(s, font);
    return std::to_string(length) + " characters, " + std::to_string(length - room) + " too many: " + where +
           " has room for " + std::to_string(room) +
           " before the text runs off the right edge of the picture (at position " + std::to_string(out.position) +
           " of the line the text or its shadow would reach column " + std::to_string(out.column) +
           "; the picture ends at 319)";
}

// Returns the first rule broken, or an empty text. A single text is measured by its ink if it has
// a page line and by its character count if not; a list is checked name by name, then for its
// number of names, then for its total length. After a fault `bytes` may be incomplete.
std::string checkSetting(Setting s, const std::vector<std::string>& given, const uint8_t* font,
                         std::vector<std::string>& bytes, ListWording wording) {
    const BoardSetting& setting = SETTINGS[s];
    const std::string where = setting.where;
    bytes.clear();
    if (setting.names == 0) {
        std::string out;
        std::string rule = toCp437(given.empty() ? std::string() : trimmed(given[0]), setting.kind, "", out);
        // No page line means that the text has no place in the picture, so its limit is a plain
        // count of characters.
        if (rule.empty() && pageLineOf(s) < 0) {
            const int length = static_cast<int>(out.size());
            const std::string counted =
                std::to_string(length) + " characters, " + std::to_string(length - setting.room) + " too many: ";
            if (length > setting.room && setting.room == FAREWELL_ROOM)
                rule = counted + where +
                       " and the space after it must fit one row of an 80-column text screen (79 characters)";
            else if (length > setting.room)
                rule = counted + where + " takes at most " + std::to_string(setting.room);
        } else if (rule.empty()) {
            rule = inkRule(s, out, font);
        }
        // Stored even when a rule is broken, because checkBoard reads element 0 of the name and
        // the farewell name without testing the size.
        bytes.push_back(out);
        return rule;
    }
    // Characters come before the count, so a bad name is reported even when the list also has too
    // many or too few names.
    for (std::size_t k = 0; k < given.size(); ++k) {
        const std::string name = trimmed(given[k]);
        if (name.empty()) return "name " + std::to_string(k + 1) + " of " + where + " is empty";
        std::string out;
        std::string rule = toCp437(name, setting.kind, "name " + std::to_string(k + 1) + ": ", out);
        if (!rule.empty()) return rule;
        bytes.push_back(out);
    }
    if (static_cast<int>(given.size()) != setting.names)
        return where + " takes " + std::to_string(setting.names) +
               (wording == ListWording::Separated ? " names separated by \";\", not " : " names, not ") +
               std::to_string(given.size());
    // The pointers refer to the strings in `bytes`, which must not grow or change until
    // namesLength has run.
    std::vector<const char*> names(bytes.size());
    for (std::size_t k = 0; k < bytes.size(); ++k) names[k] = bytes[k].c_str();
    const PageLine& line = PAGE_LINES[pageLineOf(s)];
    const int used = namesLength(line, names);
    if (used > line.length)
        return where + ": the names " +
               (line.form == LineForm::Joined ? "joined by \".\"" : "with their marks and spaces") + " take " +
               std::to_string(used) + " characters, " + std::to_string(used - line.length) +
               " too many for the field of " + std::to_string(line.length);
    return {};
}

// Edit distance (insert, delete, replace, each costing 1) with one row of the table instead of all
// of it. Before pass i, row[j] is the distance from the first i - 1 characters of `a` to the first
// j of `b`. For "ab" and "b" the row goes from 0 1 to 1 1 to 2 1, and the answer is 1.
int distance(std::string_view a, std::string_view b) {
    std::vector<int> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Saved before row[j] is overwritten: it is the cell above now and the diagonal one
            // for the next j.
            const int up = row[j];
            row[j] = std::min({diagonal + (a[i - 1] == b[j - 1] ? 0 : 1), up + 1, row[j - 1] + 1});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// A C++ string literal: printable ASCII as it is (\ and " escaped), every other byte as a
// three-digit octal escape (which, unlike \x, cannot run into the next character).
std::string literal(std::string_view bytes) {
    std::string s = "\"";
    for (char ch : bytes) {
        // Unsigned, because plain char may be signed and the shifts below need 0 to 255. Byte 155
        // becomes 2, 3, 3 and is written as \233.
        const auto v = static_cast<uint8_t>(ch);
        if (v == '\\' || v == '"') {
            s += '\\';
            s += ch;
        } else if (v >= 32 && v < 127) {
            s += ch;
        } else {
            s += '\\';
            s += static_cast<char>('0' + (v >> 6));
            s += static_cast<char>('0' + ((v >> 3) & 7));
            s += static_cast<char>('0' + (v & 7));
        }
    }
    return s + "\"";
}

}  // namespace

// Only lists are split at ";"; in a single text a ";" is an ordinary character.
BoardValues defaultBoardValues() {
    BoardValues v;
    for (int s = 0; s < SETTING_COUNT; ++s) {
        const char* text = SETTINGS[s].defaultValue;
        v.values[s] = SETTINGS[s].names ? split(text, ';') : std::vector<std::string>{text};
    }
    return v;
}

// Lists keep their order, and every setting gets as many texts as valuesOf has fields for it.
BoardValues boardValuesOf(const BoardData& board) {
    BoardValues v;
    for (int s = 0; s < SETTING_COUNT; ++s)
        for (const char* text : valuesOf(board, static_cast<Setting>(s))) v.values[s].push_back(utf8OfCp437(text));
    return v;
}

// Copies the text behind each pointer, so the result does not depend on how long the strings of
// `board` live.
Board boardOf(const BoardData& board) {
    Board b;
    for (int s = 0; s < SETTING_COUNT; ++s)
        for (const char* text : valuesOf(board, static_cast<Setting>(s))) b.bytes[s].emplace_back(text);
    return b;
}

// Names that are absent, as after a list check that stopped early, become "", so that no field is
// left null.
BoardData Board::data() const {
    BoardData board{};
    for (int s = 0; s < SETTING_COUNT; ++s) {
        const std::span<const char*> v = valuesOf(board, static_cast<Setting>(s));
        for (std::size_t k = 0; k < v.size(); ++k) v[k] = k < bytes[s].size() ? bytes[s][k].c_str() : "";
    }
    return board;
}

// Works in two passes: each setting by itself, then the farewell, which combines the name with the
// dial numbers. The second pass uses `good` to pass over settings already at fault, which keeps it
// to one fault for each setting.
std::vector<BoardFault> checkBoard(const BoardValues& values, const uint8_t* font, Board& board, ListWording wording) {
    std::vector<BoardFault> faults;
    std::array<bool, SETTING_COUNT> good{};
    for (int s = 0; s < SETTING_COUNT; ++s) {
        const auto setting = static_cast<Setting>(s);
        std::string rule = checkSetting(setting, values.values[s], font, board.bytes[s], wording);
        good[s] = rule.empty();
        if (!rule.empty()) faults.push_back({setting, std::move(rule)});
    }
    // The farewell prints the name in ASCII: its own form, or the name's when that has one.
    const std::string& farewellName = board.bytes[FAREWELL_NAME][0];
    const bool ownForm = !farewellName.empty();
    // A name with its own farewell spelling may hold "$" or characters without an ASCII form,
    // since the farewell then never prints it.
    if (!ownForm && good[NAME]) {
        const std::string& name = board.bytes[NAME][0];
        for (std::size_t k = 0; k < name.size(); ++k)
            if (name[k] == '$') {
                faults.push_back(
                    {NAME, std::string("may not contain \"$\" where the farewell prints it: the farewell "
                                       "text ends at the first \"$\" (give the farewell's spelling in ") +
                               (wording == ListWording::Separated ? "BBSTRO_FAREWELL_NAME" : "farewell_name") + ")"});
                // Also keeps the length check below from running on a name that has no farewell
                // form.
                good[NAME] = false;
                break;
            } else if (!asciiOfCp437(static_cast<uint8_t>(name[k]))) {
                const char32_t c = unicodeOfCp437(static_cast<uint8_t>(name[k]));
                std::string own;
                appendUtf8(own, c);
                faults.push_back(
                    {NAME, "character " + std::to_string(k + 1) + " (\"" + own + "\", " + codeName(c) +
                               ") has no ASCII form for the farewell, which the terminal prints in ASCII: give the "
                               "name as the farewell spells it in " +
                               (wording == ListWording::Separated ? "BBSTRO_FAREWELL_NAME" : "farewell_name")});
                good[NAME] = false;
                break;
            }
    }
    // The setting whose text is really printed; a line that is too long is reported against it,
    // not against the number.
    const Setting spelt = ownForm ? FAREWELL_NAME : NAME;
    if (good[spelt]) {
        const BoardData data = board.data();
        const int name = static_cast<int>(farewellNameOf(data).size());
        for (int k = 1; k <= 2; ++k) {
            if (!good[k == 1 ? DIAL_1 : DIAL_2]) continue;
            // The parts are ".", the name, the nine characters of " BBS [1] ", the number and ".".
            // A name of 20 with a number of 15 takes 1 + 20 + 9 + 15 + 1 = 46.
            const int length = 1 + name + 9 + textLength(k == 1 ? data.dial1 : data.dial2) + 1;
            if (length > FAREWELL_ROOM) {
                faults.push_back({spelt, "farewell line " + std::to_string(k) + " (\".NAME BBS [" + std::to_string(k) +
                                             "] NUMBER.\") takes " + std::to_string(length) + " characters, " +
                                             std::to_string(length - FAREWELL_ROOM) +
                                             " too many: with the space after it, it must fit one row of an "
                                             "80-column text screen (79 characters)"});
                // The second line would blame the same setting again, so the first one that is too
                // long ends the check.
                break;
            }
        }
    }
    return faults;
}

// Joins the pieces that spellFarewellName hands over, in the order they come.
std::string farewellNameOf(const BoardData& board) {
    std::string name;
    spellFarewellName(board, [&](const char* piece) { name += piece; });
    return name;
}

// Finds the room by trial: it lengthens a run of full blocks (code 0xDB) until firstOutside
// objects and returns the last length that fitted, at most MAX_LINE_CHARS. Going through recordOf
// makes it follow the same layout as the check itself.
int roomOf(Setting s, const uint8_t* font) {
    if (SETTINGS[s].names || pageLineOf(s) < 0) return 0;
    int room = 0;
    std::string blocks;
    for (int n = 1; n <= MAX_LINE_CHARS; ++n) {
        blocks += '\xDB';
        if (firstOutside(recordOf(s, blocks), font).position != 0) break;
        room = n;
    }
    return room;
}

// Folds the given name to the case of the chosen set, then compares it with every setting. On a
// tie the earlier setting wins, and there is no upper limit, so even a very different name gets a
// suggestion.
const char* nearestName(std::string_view name, NameSet set) {
    std::string folded(name);
    for (char& c : folded) c = static_cast<char>(set == NameSet::CmakeNames ? std::toupper(c) : std::tolower(c));
    const char* best = nullptr;
    int bestDistance = 1 << 30;
    for (const BoardSetting& s : SETTINGS) {
        const char* known = set == NameSet::CmakeNames ? s.name : s.key;
        const int d = distance(folded, known);
        if (d < bestDistance) bestDistance = d, best = known;
    }
    return best;
}

std::string boardDataHeader(const Board& board) {
    std::string fields;
    // C++ wants designated initialisers in the order the members are declared, so the order of the
    // settings must follow that of the fields in BoardData or the header will not compile.
    for (int s = 0; s < SETTING_COUNT; ++s) {
        std::string init;
        if (SETTINGS[s].names) {
            init = "{";
            for (std::size_t k = 0; k < board.bytes[s].size(); ++k)
                init += (k ? ", " : "") + literal(board.bytes[s][k]);
            init += "}";
        } else {
            init = literal(board.bytes[s].empty() ? std::string() : board.bytes[s][0]);
        }
        fields += "    ." + std::string(SETTINGS[s].field) + " = " + init + ",\n";
    }
    // The text depends on nothing but the board and SETTINGS. The build's tool leaves the file
    // alone when the text is unchanged, so anything that varies from run to run would cause
    // needless rebuilds.
    return "// board_data.h -- the board's data, written by the build from board.cmake; edit that file.\n"
           "#pragma once\n\n#include \"text/board.h\"\n\ninline constexpr BoardData BOARD_DATA = {\n" +
           fields + "};\n";
}
