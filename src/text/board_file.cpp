// board_file.cpp -- board files read with toml++ and written back.
#include "text/board_file.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "text/cp437.h"

// No exceptions: the same code builds for WebAssembly, where they are off, and a parse
// error is a value to report like any other fault.
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

namespace {

std::optional<Setting> settingOfKey(std::string_view key) {
    for (int s = 0; s < SETTING_COUNT; ++s)
        if (key == SETTINGS[s].key) return static_cast<Setting>(s);
    return std::nullopt;
}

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

int lineOf(const toml::source_region& where) { return static_cast<int>(where.begin.line); }

struct Reading {
    BoardValues& values;
    std::array<int, SETTING_COUNT> lines{};  // of each key given
    std::vector<BoardFileFault> faults;
};

void readTable(const toml::table& table, const std::string& prefix, Reading& r) {
    for (const auto& [key, node] : table) {
        const std::string name = prefix + std::string(key.str());
        const int line = lineOf(key.source()) ? lineOf(key.source()) : lineOf(node.source());
        const std::optional<Setting> s = settingOfKey(name);
        if (!s) {
            if (node.is_table() && isTableOfSettings(name + ".")) {
                readTable(*node.as_table(), name + ".", r);
                continue;
            }
            r.faults.push_back(
                {line, 0, name,
                 std::string("there is no such key (did you mean ") + nearestName(name, NameSet::FileKeys) + "?)"});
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

// The first byte that is not UTF-8: its line and column, or line 0 when all is.
std::pair<int, int> firstNonUtf8(std::string_view text) {
    int line = 1, column = 1;
    for (std::size_t at = 0; at < text.size();) {
        char32_t c = 0;
        const int n = readUtf8(text, at, c);
        if (n == 0) return {line, column};
        at += n;
        ++column;
        if (c == '\n') ++line, column = 1;
    }
    return {0, 0};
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

}  // namespace

std::vector<BoardFileFault> readBoardFile(std::string_view text, const BoardValues& base, const uint8_t* font,
                                          Board& board, BoardValues& values) {
    values = base;
    if (text.size() > MAX_BOARD_FILE)
        return {{0, 0, "",
                 std::to_string(text.size()) + " bytes: larger than any board file can be (at most " +
                     std::to_string(MAX_BOARD_FILE) + ")"}};
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte order mark, as Windows editors write
    if (const auto [line, column] = firstNonUtf8(text); line)
        return {{line, column, "", "not UTF-8 text: a board file is written in UTF-8"}};
    toml::parse_result parsed = toml::parse(text);
    if (!parsed) {
        const toml::parse_error& e = parsed.error();
        return {{lineOf(e.source()), static_cast<int>(e.source().begin.column), "",
                 "not valid TOML: " + std::string(e.description())}};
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
        "# bbstro-record --check-board board.toml.\n";
    for (int i = 0; i < SETTING_COUNT; ++i) {
        const auto setting = static_cast<Setting>(i);
        const BoardSetting& b = SETTINGS[i];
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
        if (setting == NAME) s += "; its ASCII form is the farewell's unless farewell_name gives one";
        if (setting == FAREWELL_NAME) s += "; empty: the name's own ASCII form (\"ö\" as \"oe\", \"é\" as \"e\")";
        if (setting == AUTHOR || setting == GROUP) s += "; empty when not given";
        s.append("\n").append(b.key).append(" = ");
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
