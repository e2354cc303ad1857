// board_file.cpp -- board files read with toml++ and written back.
#include "text/board_file.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <optional>

#include "text/cp437.h"

// No exceptions: the same code builds for WebAssembly, where they are off, and a parse
// error is a value to report like any other fault.
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

namespace {

// Matches the whole dotted key, such as "page_a.line_4". The index in SETTINGS becomes the Setting
// itself, so that table must stay in the order of the enum.
std::optional<Setting> settingOfKey(std::string_view key) {
    for (int s = 0; s < SETTING_COUNT; ++s)
        if (key == SETTINGS[s].key) return static_cast<Setting>(s);
    return std::nullopt;
}

// The prefix comes with its closing dot, so "page_a." matches "page_a.line_4", while "dial."
// matches nothing, as "dial_1" is a key and no table.
bool isTableOfSettings(std::string_view prefix) {
    for (const BoardSetting& s : SETTINGS)
        if (std::string_view(s.key).substr(0, prefix.size()) == prefix) return true;
    return false;
}

std::string kindOf(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::string:
            return "a text";
        case toml::node_type::integer:
        case toml::node_type::floating_point:
            return "a number";
        case toml::node_type::boolean:
            return "true or false";
        case toml::node_type::date:
        case toml::node_type::time:
        case toml::node_type::date_time:
            return "a date or time";
        case toml::node_type::array:
            return "a list";
        case toml::node_type::table:
            return "a table";
        default:
            return "nothing";
    }
}

// Lines count from 1; 0 means that no position is known.
int lineOf(const toml::source_region& where) { return static_cast<int>(where.begin.line); }

struct Reading {
    BoardValues& values;
    // A setting the file leaves out stays at 0, so a fault the check finds in its base value is
    // reported without a line and sorted last.
    std::array<int, SETTING_COUNT> lines{};  // of each key given
    std::vector<BoardFileFault> faults;
};

// Walks the parsed tables depth first, carrying the dotted prefix along, so a [page_a] header with
// line_4 under it and a plain page_a.line_4 give the same name. A value of the wrong type adds a
// fault and leaves the base value standing; the walk then goes on with the next key.
void readTable(const toml::table& table, const std::string& prefix, Reading& r) {
    for (const auto& [key, node] : table) {
        const std::string name = prefix + std::string(key.str());
        const int line = lineOf(key.source()) ? lineOf(key.source()) : lineOf(node.source());
        const std::optional<Setting> s = settingOfKey(name);
        if (!s) {
            // Descends only where some setting's key starts with this name. An unknown table is
            // thus one fault, not one for each key in it, and page_a = "x" ends up as an unknown
            // key.
            if (node.is_table() && isTableOfSettings(name + ".")) {
                readTable(*node.as_table(), name + ".", r);
                continue;
            }
            r.faults.push_back(
                {line, 0, name,
                 std::string("there is no such key (did you mean ") + nearestName(name, NameSet::FileKeys) + "?)"});
            continue;
        }
        // Noted before the type is looked at: if the value is refused below, a fault of the base
        // value left in its place still points to this key.
        r.lines[*s] = line;
        const BoardSetting& setting = SETTINGS[*s];
        if (setting.names == 0) {
            if (!node.is_string()) {
                r.faults.push_back({line, 0, name, "a text in double quotes is needed, not " + kindOf(node)});
                continue;
            }
            r.values.values[*s] = {std::string(node.as_string()->get())};
            continue;
        }
        if (!node.is_array()) {
            r.faults.push_back({line, 0, name,
                                "a list of " + std::to_string(setting.names) +
                                    " names in [ ] is needed (like [\"A\", \"B\"]), not " + kindOf(node)});
            continue;
        }
        std::vector<std::string> names;
        bool good = true;
        // The first item that is no text ends the list, so a list yields at most one fault here;
        // names are numbered from 1 in the message.
        for (std::size_t k = 0; k < node.as_array()->size(); ++k) {
            const toml::node& item = *node.as_array()->get(k);
            if (!item.is_string()) {
                r.faults.push_back(
                    {line, 0, name,
                     "name " + std::to_string(k + 1) + ": a text in double quotes is needed, not " + kindOf(item)});
                good = false;
                break;
            }
            names.emplace_back(item.as_string()->get());
        }
        // Stored in one piece, and only when each item was a text, so a setting never mixes the
        // file's names with those of the base.
        if (good) r.values.values[*s] = std::move(names);
    }
}

// What the TOML reader is not given: bytes that are not UTF-8, control characters (TOML
// allows none unescaped but the tab), a character beyond ASCII outside quotes and comments
// (TOML allows none there), and a table header whose name does not start as a key does
// ("[[[x]]"). toml++ 3.3 took the last three down paths it assumes are never taken (found
// by fuzzing; the build mends its headers, see CMakeLists.txt); refused here first, each
// gets a plain message with its line and column.
BoardFileFault lexicalFault(std::string_view text) {
    int line = 1, column = 1;
    // An open bracket carries a value over line ends: after "a = [" a next line "[1]," is an
    // element, not a table header.
    int depth = 0;          // brackets and braces open in a value
    bool inValue = false;   // after a key's "=", until the value's line ends
    bool lineStart = true;  // nothing but spaces so far on this line
    enum class In : uint8_t { Toml, Comment, Basic, Literal, MultiBasic, MultiLiteral } in = In::Toml;
    // No step in the loop head: the loop at the bottom moves `at` on by `step` bytes, which keeps
    // line and column right however much a case consumes.
    for (std::size_t at = 0; at < text.size();) {
        char32_t c = 0;
        const int n = readUtf8(text, at, c);
        if (n == 0) return {line, column, "", "not UTF-8 text: a board file is written in UTF-8"};
        const auto ahead = [&](std::string_view s) { return text.substr(at, s.size()) == s; };
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) {
            // "U+001B" and its closing zero take 7 of the 8 bytes; the characters that get here
            // are all below 0x80, so four digits are enough.
            char code[8];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            return {line, column, "",
                    std::string("the control character ") + code +
                        " is not allowed in a board file (in a text, write it as an escape)"};
        }
        // A backslash in a basic string takes the character after it along, whatever it is.
        const auto escaped = [&] {
            char32_t next = 0;
            // Gives 2 for \" and 3 for a backslash before a two-byte character. A line end is not
            // taken along, so the main loop still sees it, counts the line and closes a one-line
            // string. At the end of the text the backslash stands alone.
            const int m = at + 1 < text.size() && text[at + 1] != '\n' ? readUtf8(text, at + 1, next) : 0;
            return std::size_t{1} + static_cast<std::size_t>(m);
        };
        std::size_t step = n;
        switch (in) {
            case In::Toml:
                if (c == '[' && lineStart && !inValue) {  // a table header: [name] or [[name]]
                    std::size_t k = at + 1;
                    // Skips one second bracket and no more, so in "[[[x]]" the third is taken for
                    // the name's first character and refused.
                    if (k < text.size() && text[k] == '[') ++k;
                    while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
                    // A header cut off by the end of the text is treated like one cut off by a
                    // line end: neither can start a name. The cast in the next test matters, as
                    // isalnum is undefined for a negative char.
                    const char first = k < text.size() ? text[k] : '\n';
                    if (!(std::isalnum(static_cast<unsigned char>(first)) || first == '_' || first == '-' ||
                          first == '"' || first == '\'' || first == ']'))
                        return {line, column, "", "a table's name must follow \"[\" (like [page_a])"};
                }
                if (c == '=' && depth == 0) inValue = true;
                if (inValue && (c == '[' || c == '{')) ++depth;
                if (inValue && (c == ']' || c == '}') && depth > 0) --depth;
                if (c == '\n' && depth == 0) inValue = false;
                // Three quotes must be tried before one: otherwise the first of """ would open a
                // one-line string and the second would close it.
                if (c == '#') {
                    in = In::Comment;
                } else if (ahead("\"\"\"")) {
                    in = In::MultiBasic, step = 3;
                } else if (ahead("\'\'\'")) {
                    in = In::MultiLiteral, step = 3;
                } else if (c == '"') {
                    in = In::Basic;
                } else if (c == '\'') {
                    in = In::Literal;
                } else if (c > 0x7F) {
                    return {line, column, "",
                            "a character beyond ASCII outside quotes: text goes in quotes (key = \"text\")"};
                }
                break;
            case In::Comment:
                if (c == '\n') in = In::Toml;
                break;
            case In::Basic:
                // Stepping over the escaped character keeps \" from closing the string, and makes
                // the second backslash of a pair no escape of its own.
                if (c == '\\') step = escaped();
                if (c == '"' || c == '\n') in = In::Toml;  // an open quote is the reader's to report
                break;
            case In::Literal:
                // No escapes in a literal string: in 'C:\' the quote after the backslash does
                // close it.
                if (c == '\'' || c == '\n') in = In::Toml;
                break;
            case In::MultiBasic:
                if (c == '\\') step = escaped();
                if (ahead("\"\"\"")) in = In::Toml, step = 3;
                break;
            case In::MultiLiteral:
                if (ahead("\'\'\'")) in = In::Toml, step = 3;
                break;
        }
        if (c == '\n') {
            lineStart = true;
        } else if (c != ' ' && c != '\t' && c != '\r') {
            lineStart = false;
        }
        for (std::size_t k = 0; k < step && at < text.size(); ++k, ++at) {
            if (text[at] == '\n') {
                // Columns count characters, not bytes: UTF-8 continuation bytes (10xxxxxx) add
                // nothing, so a two-byte "é" moves the column by one.
                ++line, column = 1;
            } else if ((static_cast<uint8_t>(text[at]) & 0xC0) != 0x80) {
                ++column;
            }
        }
    }
    return {};
}

std::string tomlString(std::string_view utf8) {
    std::string s = "\"";
    for (char ch : utf8) {
        const auto b = static_cast<uint8_t>(ch);
        if (ch == '"' || ch == '\\') {
            s += '\\';
            s += ch;
        } else if (b < 0x20 || b == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04X", b);
            s += code;
        } else {
            s += ch;
        }
    }
    return s + "\"";
}

// UTF-16 text with its byte order mark (what PowerShell's ">" writes) as UTF-8; false
// for a lone surrogate or an odd byte at the end.
bool utf8OfUtf16(std::string_view text, std::string& out) {
    // Needs at least the two bytes of the mark, which the caller has already matched: FF FE is
    // little-endian, FE FF big-endian.
    const bool little = static_cast<uint8_t>(text[0]) == 0xFF;
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<uint8_t>(text[i]), b = static_cast<uint8_t>(text[i + 1]);
        return static_cast<char32_t>(little ? a | (b << 8) : (a << 8) | b);
    };
    // Must come before the loop, because `unit` reads two bytes without a bounds check. The loop
    // then starts at 2, past the mark.
    if (text.size() % 2) return false;
    for (std::size_t i = 2; i < text.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < text.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
            // D83D DE00, for example, gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
            // step of 2 below, on top of the loop's own, passes the second half of the pair.
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return false;
        }
        appendUtf8(out, c);
    }
    return true;
}

}  // namespace

std::vector<BoardFileFault> readBoardFile(std::string_view text, const BoardValues& base, const uint8_t* font,
                                          Board& board, BoardValues& values) {
    // Done first, so that an early return leaves the caller with the base values; `board` is not
    // touched until checkBoard.
    values = base;
    if (text.size() > MAX_BOARD_FILE)
        return {{0, 0, "",
                 std::to_string(text.size()) + " bytes: larger than any board file can be (at most " +
                     std::to_string(MAX_BOARD_FILE) + ")"}};
    // Declared out here because `text` becomes a view into it and is used until the parse is done.
    std::string fromUtf16;
    // Has to precede the lexical check, which would refuse the mark's bytes as not UTF-8.
    if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") {  // UTF-16, as PowerShell writes
        if (!utf8OfUtf16(text, fromUtf16)) return {{0, 0, "", "not valid UTF-16 text (a board file is UTF-8)"}};
        text = fromUtf16;
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte order mark, as Windows editors write
    // Faults of the syntax come singly: this check and the parser each stop at their first, and no
    // key is read after one.
    if (BoardFileFault fault = lexicalFault(text); fault.line) return {fault};
    toml::parse_result parsed = toml::parse(text);
    // With exceptions off the result holds either the table or the error, so it must be tested
    // before table() is called.
    if (!parsed) {
        const toml::parse_error& e = parsed.error();
        return {{lineOf(e.source()), static_cast<int>(e.source().begin.column), "",
                 "not valid TOML: " + std::string(e.description())}};
    }
    Reading r{values, {}, {}};
    readTable(parsed.table(), "", r);
    // Runs even when readTable found faults, so one pass shows wrong types and refused values
    // together.
    for (const BoardFault& f : checkBoard(values, font, board))
        r.faults.push_back({r.lines[f.setting], 0, SETTINGS[f.setting].key, f.rule});
    // In the file's order (toml++ keeps a table's keys sorted); faults of no line last.
    std::stable_sort(r.faults.begin(), r.faults.end(), [](const BoardFileFault& a, const BoardFileFault& b) {
        return (a.line ? a.line : INT_MAX) < (b.line ? b.line : INT_MAX);
    });
    return r.faults;
}

std::string faultLine(std::string_view file, const BoardFileFault& fault) {
    std::string s(file);
    if (fault.line) s.append(":").append(std::to_string(fault.line));
    if (fault.column) s.append(":").append(std::to_string(fault.column));
    s += ": ";
    if (!fault.key.empty()) s += fault.key + ": ";
    return s + fault.rule;
}

std::string boardFileText(const BoardValues& values, const uint8_t* font) {
    std::string s =
        "# board.toml -- the board's own texts for bbstro. Every key is optional: one left out keeps\n"
        "# the value the program was built with. Text is UTF-8; on the pages any character of code\n"
        "# page 437 (box drawing, blocks, accented letters); values the terminal prints too (the\n"
        "# dial-up numbers, the farewell's lines) printable ASCII without \"$\". A text shorter or\n"
        "# longer than the designed one keeps the line's designed centre. Check a file with\n"
        "# bbstro-record --check-board board.toml.\n";
    for (int i = 0; i < SETTING_COUNT; ++i) {
        const auto setting = static_cast<Setting>(i);
        const BoardSetting& b = SETTINGS[i];
        std::string limit;
        // Three sources for the limit: a list's field length, the room of its page line for a
        // single text, and the table's own `room` for a setting on no page. Each list in SETTINGS
        // has a line in PAGE_LINES, so the index below is never -1.
        if (b.names) {
            const PageLine& line = PAGE_LINES[pageLineOf(setting)];
            // The field counts dots or marks too: by namesLength, NULL and VOID take 8 + 1 + 3 * 2
            // = 15 characters, all that world_hq has.
            limit = std::to_string(b.names) + " names, " +
                    (line.form == LineForm::Joined ? "joined by \".\"" : "with their marks") + ", in " +
                    std::to_string(line.length) + " characters";
        } else if (pageLineOf(setting) >= 0) {
            limit = "at most " + std::to_string(roomOf(setting, font)) + " characters";
        } else {
            limit = "at most " + std::to_string(b.room) + " characters";
        }
        s += "\n# " + std::string(b.where) + " (" + limit + ")";
        if (setting == NAME) s += "; its ASCII form is the farewell's unless farewell_name gives one";
        if (setting == FAREWELL_NAME) s += "; empty: the name's own ASCII form (\"ö\" as \"oe\", \"é\" as \"e\")";
        if (setting == AUTHOR || setting == GROUP) s += "; empty when not given";
        // Keys are written dotted and without table headers: under a [page_a] header the keys that
        // follow, such as mail, would be read as page_a.mail.
        s.append("\n").append(b.key).append(" = ");
        if (b.names) {
            s += "[";
            for (std::size_t k = 0; k < values.values[i].size(); ++k)
                s += (k ? ", " : "") + tomlString(values.values[i][k]);
            s += "]\n";
        } else {
            // A text with no value at all is written as "", so the line remains valid TOML.
            s += tomlString(values.values[i].empty() ? std::string() : values.values[i][0]) + "\n";
        }
    }
    return s;
}
