// web_board.cpp -- a board given to a web module (the show's or the editor's export
// module): the editor's values or a board file's text, checked by the programs' own
// check of a board, put in effect only when it has no fault; the faults worded as the
// programs word them; each setting's room and what the values take of it, for the form.
#include "web_board.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "board_data.h"
#include "platform/platform.h"
#include "text/cp437.h"

#define EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

constexpr std::size_t MAX_INPUT = 64 * 1024 + 4096;  // a board file's 64 KB and its name
std::array<char, MAX_INPUT> input;
BoardValues lastValues;  // the values given last, checked or refused
Board current;
bool haveCurrent;
std::string faults;  // "key\tmessage\n" for each fault of the values given last
std::string answer;  // the text returned last

// Separators of the editor's values: no key types them.
constexpr char VALUE_END = '\x1F';
constexpr char SETTING_END = '\x1E';

std::string trimmed(std::string_view s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

int characters(std::string_view utf8) {
    int n = 0;
    for (std::size_t at = 0; at < utf8.size(); ++n) {
        char32_t c = 0;
        const int length = readUtf8(utf8, at, c);
        at += length > 0 ? static_cast<std::size_t>(length) : 1;
    }
    return n;
}

void appendJson(std::string& out, std::string_view s) {
    out += '"';
    for (const char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static constexpr char HEX[] = "0123456789abcdef";
            out += "\\u00";
            out += HEX[(c >> 4) & 0xF];
            out += HEX[c & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

// Checks `values`; in effect when nothing is wrong. Returns how many faults it has.
int take(const BoardValues& values) {
    lastValues = values;
    faults.clear();
    Board checked;
    const std::vector<BoardFault> found = checkBoard(values, romFont8x8(), checked);
    for (const BoardFault& f : found) {
        faults += SETTINGS[f.setting].key;
        faults += '\t';
        faults += std::string(SETTINGS[f.setting].key) + ": " + f.rule + "\n";
    }
    if (found.empty()) {
        current = std::move(checked);
        haveCurrent = true;
    }
    return static_cast<int>(found.size());
}

}  // namespace

const Board& boardInEffect() {
    if (!haveCurrent) {
        lastValues = boardValuesOf(BOARD_DATA);
        Board built;
        checkBoard(lastValues, romFont8x8(), built);
        current = std::move(built);
        haveCurrent = true;
    }
    return current;
}

// Room for `size` bytes of input (a board file's name then its text, or the editor's
// values); null when no board could be that large.
EXPORT(bbstro_board_buffer) char* bbstroBoardBuffer(int size) {
    return size >= 0 && static_cast<std::size_t>(size) <= MAX_INPUT ? input.data() : nullptr;
}

// The editor's values, `size` bytes in the buffer: for each setting in the table's order
// its values (one text, or a list's names), each ended by 0x1F, the setting by 0x1E.
// Returns the number of faults (bbstro_board_faults); none: the board is in effect.
EXPORT(bbstro_board_values) int bbstroBoardValues(int size) {
    boardInEffect();
    BoardValues values;
    std::string_view rest(input.data(), static_cast<std::size_t>(size));
    for (int s = 0; s < SETTING_COUNT && !rest.empty(); ++s) {
        const std::size_t end = rest.find(SETTING_END);
        std::string_view setting = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        std::vector<std::string> given;
        while (!setting.empty()) {
            const std::size_t at = setting.find(VALUE_END);
            given.emplace_back(setting.substr(0, at));
            setting = at == std::string_view::npos ? std::string_view() : setting.substr(at + 1);
        }
        values.values[s] = std::move(given);
    }
    return take(values);
}

// The faults of what was given last: "key\tmessage\n" each, the message in the programs' words.
EXPORT(bbstro_board_faults) const char* bbstroBoardFaults() { return faults.c_str(); }

// Every setting for the editor's form, as JSON: its key, where it shows, how many names a
// list holds, its room in characters and what the values given last take of it, and the
// values of the board in effect.
EXPORT(bbstro_board_fields) const char* bbstroBoardFields() {
    const Board& board = boardInEffect();
    answer = "[";
    for (int s = 0; s < SETTING_COUNT; ++s) {
        const BoardSetting& setting = SETTINGS[s];
        const auto& given = lastValues.values[s];
        int used = 0, room = roomOf(static_cast<Setting>(s), romFont8x8());
        const int line = pageLineOf(static_cast<Setting>(s));
        if (setting.names) {
            for (const std::string& name : given) used += characters(trimmed(name));
            const int count = static_cast<int>(given.size());
            used += line >= 0 && PAGE_LINES[line].form == LineForm::Boxed ? 1 + 3 * count : count > 0 ? count - 1 : 0;
            room = line >= 0 ? PAGE_LINES[line].length : 0;
        } else {
            used = given.empty() ? 0 : characters(trimmed(given[0]));
            if (line < 0) room = FAREWELL_ROOM;
        }
        if (s) answer += ',';
        answer += "{\"key\":";
        appendJson(answer, setting.key);
        answer += ",\"where\":";
        appendJson(answer, setting.where);
        answer += ",\"names\":" + std::to_string(setting.names) + ",\"room\":" + std::to_string(room) +
                  ",\"used\":" + std::to_string(used) + ",\"value\":";
        if (setting.names) answer += '[';
        const auto& bytes = board.bytes[s];
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            if (k) answer += ',';
            appendJson(answer, utf8OfCp437(bytes[k]));
        }
        if (!setting.names && bytes.empty()) answer += "\"\"";
        if (setting.names) answer += ']';
        answer += '}';
    }
    answer += ']';
    return answer.c_str();
}
