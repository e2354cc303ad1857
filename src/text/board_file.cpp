// board_file.cpp -- board files read with toml++ and written back.
#include "text/board_file.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <optional>

#include "text/cp437.h"
#include "text/trimmed.h"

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

// The tables a board file has, in the order of their first keys: the part before the dot
// of each dotted key.
std::vector<std::string> tablesOfBoard() {
    std::vector<std::string> tables;
    for (const BoardSetting& s : SETTINGS) {
        const std::string_view key = s.key;
        const std::size_t dot = key.find('.');
        if (dot != std::string_view::npos &&
            std::find(tables.begin(), tables.end(), key.substr(0, dot)) == tables.end())
            tables.emplace_back(key.substr(0, dot));
    }
    return tables;
}

// The tables as a message says them: "page_a and page_b".
std::string tablesOfSettings() {
    const std::vector<std::string> tables = tablesOfBoard();
    std::string said;
    for (std::size_t k = 0; k < tables.size(); ++k)
        said += (k == 0 ? "" : k + 1 == tables.size() ? " and " : ", ") + tables[k];
    return said;
}

// A text from the file as a message quotes it: a pasted page of text is cut to its start, so
// that the message still fits a screen.
constexpr std::size_t QUOTED_CHARS = 40;

std::string excerpt(std::string_view text, std::size_t most = QUOTED_CHARS) {
    std::size_t at = 0;
    std::size_t chars = 0;
    while (at < text.size() && chars < most) {
        char32_t c = 0;
        const int n = readUtf8(text, at, c);
        at += n ? static_cast<std::size_t>(n) : 1;
        ++chars;
    }
    if (at >= text.size()) return std::string(text);
    return std::string(text.substr(0, at)) + "\u2026 (" + std::to_string(text.size()) + " bytes)";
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

void readTable(const toml::table& table, const std::string& prefix, Reading& r) {
    for (const auto& [key, node] : table) {
        const std::string name = prefix + std::string(key.str());
        const int line = lineOf(key.source()) ? lineOf(key.source()) : lineOf(node.source());
        const std::optional<Setting> s = settingOfKey(name);
        if (!s) {
            const bool ours = isTableOfSettings(name + ".");
            if (node.is_table() && ours) {
                readTable(*node.as_table(), name + ".", r);
            } else if (node.is_array_of_tables() && ours) {
                r.faults.push_back({line, 0, name,
                                    "[[" + name + "]] makes a list of tables: " + tablesOfSettings() +
                                        " are the tables, each written once as [" + name + "]"});
            } else if (node.is_table() || node.is_array_of_tables()) {
                r.faults.push_back(
                    {line, 0, excerpt(name), "there is no such table: " + tablesOfSettings() + " are the tables"});
            } else if (name.size() > QUOTED_CHARS) {  // no key is as long: none is near it
                r.faults.push_back({line, 0, excerpt(name), "there is no such key"});
            } else {
                r.faults.push_back(
                    {line, 0, name,
                     std::string("there is no such key (did you mean ") + nearestName(name, NameSet::FileKeys) + "?)"});
            }
            continue;
        }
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

// A file's lines, each without its line end; line n is lines[n - 1].
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// What TOML counts as blanks around a key and its value.
constexpr std::string_view TOML_BLANKS = " \t";

// The name in quotes of a TOML error's description ("... table 'page_b'").
std::string quotedName(std::string_view description) {
    const std::size_t open = description.find('\'');
    const std::size_t close = description.rfind('\'');
    return open != std::string_view::npos && close > open ? std::string(description.substr(open + 1, close - open - 1))
                                                          : std::string();
}

// The name a [table] line starts ("" for a line that is none; an array of tables is none).
std::string_view tableOfLine(std::string_view line) {
    line = trimmedView(line, TOML_BLANKS);
    if (line.size() < 2 || line[0] != '[' || line[1] == '[') return {};
    const std::size_t close = line.find(']');
    return close == std::string_view::npos ? std::string_view() : trimmedView(line.substr(1, close - 1), TOML_BLANKS);
}

// The first line before `before` that gives a key of table `table` or starts it.
int firstLineOfTable(const std::vector<std::string_view>& lines, const std::string& table, int before) {
    for (int n = 1; n < before && n <= static_cast<int>(lines.size()); ++n) {
        const std::string_view line = trimmedView(lines[n - 1], TOML_BLANKS);
        if (!table.empty() && (tableOfLine(line) == table || line.rfind(table + ".", 0) == 0)) return n;
    }
    return 0;
}

// `key` as a line under `table` gives it, whole ("page_b.line_4" for line_4 after [page_b]).
std::string keyUnder(std::string_view table, std::string_view key) {
    return table.empty() ? std::string(key) : std::string(table).append(".").append(key);
}

// The table line `n` is under: the last [table] line above it ("" for none).
std::string_view tableAbove(const std::vector<std::string_view>& lines, int n) {
    std::string_view table;
    for (int k = 1; k < n && k <= static_cast<int>(lines.size()); ++k)
        if (const std::string_view t = tableOfLine(lines[k - 1]); !t.empty()) table = t;
    return table;
}

// The first line before `before` that gives the whole key `whole` (as "key =" under its
// table, dotted or not) or starts it as a table.
int firstLineOfKey(const std::vector<std::string_view>& lines, const std::string& whole, int before) {
    std::string_view table;
    for (int n = 1; n < before && n <= static_cast<int>(lines.size()); ++n) {
        const std::string_view line = trimmedView(lines[n - 1], TOML_BLANKS);
        if (const std::string_view t = tableOfLine(line); !t.empty()) {
            if (t == whole) return n;
            table = t;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trimmedView(line.substr(0, equals), TOML_BLANKS);
        if (!key.empty() && keyUnder(table, key) == whole) return n;
    }
    return 0;
}

// The TOML reader's error as the commonest slips of an edit are best told: in the words of
// what to do, on the line where it is done. Other errors keep the reader's own words.
BoardFileFault syntaxFault(std::string_view text, const toml::parse_error& e) {
    const std::string_view description = e.description();
    const int line = lineOf(e.source());
    const std::vector<std::string_view> lines = linesOf(text);
    const std::string_view here = line >= 1 && line <= static_cast<int>(lines.size()) ? lines[line - 1] : "";
    const auto has = [&](std::string_view part) { return description.find(part) != std::string_view::npos; };
    if (has("cannot redefine existing table")) {
        const std::string table = quotedName(description);
        const int first = firstLineOfTable(lines, table, line);
        return {line, 0, "",
                "a second [" + excerpt(table) + "]: the keys of " + excerpt(table) + " are given" +
                    (first ? " from line " + std::to_string(first) : std::string(" above")) +
                    " already; give each key once (put these with those, or change them there)"};
    }
    if (has("cannot redefine existing")) {
        // The key as the line gives it: the reader's description may cut a long one.
        // Found whole, with the table it is under: a key of the same name in another table
        // is another key.
        const std::size_t equals = here.find('=');
        const std::string_view table = tableOfLine(here);
        const std::string key = !table.empty() ? std::string(table)
                                : equals != std::string_view::npos
                                    ? std::string(trimmedView(here.substr(0, equals), TOML_BLANKS))
                                    : quotedName(description);
        const int first = firstLineOfKey(lines, table.empty() ? keyUnder(tableAbove(lines, line), key) : key, line);
        return {line, 0, excerpt(key),
                "given twice" + (first ? " (first on line " + std::to_string(first) + ")" : std::string()) +
                    ": give each key once"};
    }
    if (has("parsing string") || has("parsing literal string") || has("parsing multi-line")) {
        if (has("control characters") || has("end-of-file"))
            return {line, 0, "",
                    "a quote is not closed: a text ends on its line with the quote it starts with "
                    "(name = \"F\u00f6rde\")"};
    }
    // key = Nordlicht, dial_1 = +49 431 555: a value without quotes on the line of the error
    // (every value of a board is a text or a list of texts, so quotes are what is missing).
    const std::size_t equals = here.find('=');
    if (equals != std::string_view::npos) {
        const std::string_view key = trimmedView(here.substr(0, equals), TOML_BLANKS);
        const std::string_view value = trimmedView(here.substr(equals + 1), TOML_BLANKS);
        const bool bare = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
        });
        if (bare && !value.empty() && std::string_view("\"'[{#").find(value[0]) == std::string_view::npos) {
            const std::optional<Setting> s = settingOfKey(key);
            if (s && SETTINGS[*s].names)
                return {line, 0, excerpt(key),
                        "names go in [ ], each in double quotes: " + excerpt(key) + " = [\"A\", \"B\"]"};
            return {line, 0, excerpt(key),
                    "text goes in double quotes: " + excerpt(key) + " = \"" + excerpt(value) + "\""};
        }
    }
    if (has("parsing array") && has("expected comma or closing"))
        return {line, static_cast<int>(e.source().begin.column), "",
                "a list of names is written [\"A\", \"B\"]: a comma between names and ] at its end"};
    return {line, static_cast<int>(e.source().begin.column), "",
            "not valid TOML: " + excerpt(description, 4 * QUOTED_CHARS)};
}

// Text in an encoding other than UTF-8 that a board file could not be read as: UTF-32, or
// UTF-16 without its byte order mark (a NUL byte beside each ASCII one). "" when none.
std::string otherEncoding(std::string_view text) {
    const auto nul = [&](std::size_t i) { return i < text.size() && text[i] == '\0'; };
    if (text.substr(0, 4) == std::string_view("\xFF\xFE\0\0", 4) ||
        text.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4) ||
        (text.size() >= 4 && !nul(0) && nul(1) && nul(2) && nul(3)) ||
        (text.size() >= 4 && nul(0) && nul(1) && nul(2) && !nul(3)))
        return "this file is UTF-32: a board file is UTF-8 (save it as UTF-8)";
    if (text.size() >= 2 && nul(0) != nul(1))
        return "this file looks like UTF-16 without its byte order mark: a board file is UTF-8 (save it as UTF-8)";
    return "";
}

}  // namespace

std::vector<BoardFileFault> readBoardFile(std::string_view text, const BoardValues& base, const uint8_t* font,
                                          Board& board, BoardValues& values) {
    values = base;
    if (text.size() > MAX_BOARD_FILE)
        return {{0, 0, "",
                 std::to_string(text.size()) + " bytes: larger than any board file can be (at most " +
                     std::to_string(MAX_BOARD_FILE) + ")"}};
    if (const std::string other = otherEncoding(text); !other.empty()) return {{0, 0, "", other}};
    std::string fromUtf16;
    if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") {  // UTF-16, as PowerShell writes
        if (!utf8OfUtf16(text, fromUtf16)) return {{0, 0, "", "not valid UTF-16 text (a board file is UTF-8)"}};
        text = fromUtf16;
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte order mark, as Windows editors write
    if (BoardFileFault fault = lexicalFault(text); fault.line) return {fault};
    toml::parse_result parsed = toml::parse(text);
    if (!parsed) {
        return {syntaxFault(text, parsed.error())};
    }
    Reading r{values, {}, {}};
    readTable(parsed.table(), "", r);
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
        "# bbstro-record --check-board board.toml. The keys after a [table] line are its own, up to\n"
        "# the next one (line_4 under [page_a] is page_a.line_4); each key is given once.\n";
    // The keys of no table first, then each table under its [header], as the README writes
    // them: a section pasted from there has the form of the file's own.
    std::vector<int> order;
    for (int i = 0; i < SETTING_COUNT; ++i)
        if (std::string_view(SETTINGS[i].key).find('.') == std::string_view::npos) order.push_back(i);
    for (const std::string& table : tablesOfBoard())
        for (int i = 0; i < SETTING_COUNT; ++i)
            if (std::string_view(SETTINGS[i].key).rfind(table + ".", 0) == 0) order.push_back(i);
    std::string table;
    for (const int i : order) {
        const auto setting = static_cast<Setting>(i);
        const BoardSetting& b = SETTINGS[i];
        std::string_view key = b.key;
        if (const std::size_t dot = key.find('.'); dot != std::string_view::npos) {
            if (key.substr(0, dot) != table) {
                table = key.substr(0, dot);
                s += "\n[" + table + "]\n";
            }
            key.remove_prefix(dot + 1);
        }
        std::string limit;
        if (b.names) {
            const PageLine& line = PAGE_LINES[pageLineOf(setting)];
            limit = std::to_string(b.names) + " names, " +
                    (line.form == LineForm::Joined ? "joined by \".\"" : "with their marks") + ", in " +
                    std::to_string(line.length) + " characters";
        } else if (pageLineOf(setting) >= 0) {
            limit = "at most " + std::to_string(roomOf(setting, font)) + " characters";
        } else {
            limit = "at most " + std::to_string(b.room) + " characters";
        }
        s += "\n# " + std::string(b.where) + " (" + limit + ")";
        if (setting == NAME)
            s += "; the show adds \" BBS\" to it itself, so leave that out; its ASCII form is the farewell's "
                 "unless farewell_name gives one";
        if (setting == FAREWELL_NAME) s += "; empty: the name's own ASCII form (\"ö\" as \"oe\", \"é\" as \"e\")";
        if (setting == AUTHOR || setting == GROUP) s += "; empty when not given";
        s.append("\n").append(key).append(" = ");
        if (b.names) {
            s += "[";
            for (std::size_t k = 0; k < values.values[i].size(); ++k)
                s += (k ? ", " : "") + tomlString(values.values[i][k]);
            s += "]\n";
        } else {
            s += tomlString(values.values[i].empty() ? std::string() : values.values[i][0]) + "\n";
        }
    }
    return s;
}
