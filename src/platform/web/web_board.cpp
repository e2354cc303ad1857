// web_board.cpp -- a board given to a web module (the show's or the editor's export
// module): the editor's values or a board file's text, checked by the programs' own
// check of a board, put in effect only when it has no fault; the faults worded as the
// programs word them; each setting's room and what the values take of it, for the form.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "driver/board_in_effect.h"
#include "platform/platform.h"
#include "text/board_check.h"
#include "text/board_file.h"
#include "text/cp437.h"
#include "text/trimmed.h"

#define EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

// A board file one byte larger than any can be (so that the reader refuses it by its
// size), and its name.
constexpr std::size_t MAX_INPUT = MAX_BOARD_FILE + 1 + 4096;
std::array<char, MAX_INPUT> input;
BoardValues lastValues;     // the values given last, checked or refused
BoardValues currentValues;  // the values of the board in effect
Board current;
bool haveCurrent;
std::string faults;  // "key\tmessage\n" for each fault of the values given last
std::string answer;  // the text returned last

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

// A checked board put in effect: the show draws it from its next frame on.
bool putInEffect(Board& checked, const BoardValues& values) {
    if (!applyBoard(checked.data())) return false;
    current = std::move(checked);
    currentValues = values;
    return true;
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
    if (found.empty() && !putInEffect(checked, values)) {
        faults += "\tthe board does not fit the pages\n";
        return 1;
    }
    return static_cast<int>(found.size());
}

const Board& checkedInEffect() {
    if (!haveCurrent) {
        currentValues = lastValues = boardValuesOf(builtBoard());
        checkBoard(currentValues, romFont8x8(), current);
        haveCurrent = true;
    }
    return current;
}

}  // namespace

// Room for `size` bytes of input (a board file's name then its text, or the editor's
// values); null when no board could be that large.
EXPORT(bbstro_board_buffer) char* bbstroBoardBuffer(int size) {
    return size >= 0 && static_cast<std::size_t>(size) <= MAX_INPUT ? input.data() : nullptr;
}

// The largest board file there can be, in bytes.
EXPORT(bbstro_board_max_size) int bbstroBoardMaxSize() { return static_cast<int>(MAX_BOARD_FILE); }

namespace {

// A 32-bit little-endian number of the editor's values at `at`, moving past it; -1 past the end.
long countAt(std::string_view bytes, std::size_t& at) {
    if (bytes.size() - at < 4) return -1;
    unsigned long n = 0;
    for (int k = 3; k >= 0; --k) n = (n << 8) | static_cast<uint8_t>(bytes[at + static_cast<std::size_t>(k)]);
    at += 4;
    return static_cast<long>(n);
}

}  // namespace

// The editor's values, `size` bytes in the buffer: for each setting in the table's order the
// number of its values (one text, or a list's names), then each value as its length in bytes
// and its UTF-8 bytes, every number 32-bit little-endian. Counted, not separated: a value
// holds any character, which the check then judges. Returns the number of faults
// (bbstro_board_faults); none: the board is in effect.
EXPORT(bbstro_board_values) int bbstroBoardValues(int size) {
    checkedInEffect();
    BoardValues values;
    const std::string_view bytes(input.data(), static_cast<std::size_t>(size));
    std::size_t at = 0;
    for (int s = 0; s < SETTING_COUNT && at < bytes.size(); ++s) {
        const long count = countAt(bytes, at);
        for (long k = 0; k < count; ++k) {
            const long length = countAt(bytes, at);
            if (length < 0 || static_cast<std::size_t>(length) > bytes.size() - at) {
                faults = "\tthe editor's values are cut short\n";
                return 1;
            }
            values.values[s].emplace_back(bytes.substr(at, static_cast<std::size_t>(length)));
            at += static_cast<std::size_t>(length);
        }
    }
    return take(values);
}

// A board file: its name (`nameSize` bytes) then its text (`textSize`) in the buffer, read
// over the board the build put in as `--board` reads it. Returns the number of faults; none:
// the board is in effect.
EXPORT(bbstro_board_load) int bbstroBoardLoad(int nameSize, int textSize) {
    checkedInEffect();
    const std::string name(input.data(), static_cast<std::size_t>(nameSize));
    const std::string_view text(input.data() + nameSize, static_cast<std::size_t>(textSize));
    Board checked;
    BoardValues values;
    faults.clear();
    const std::vector<BoardFileFault> found =
        readBoardFile(text, boardValuesOf(builtBoard()), romFont8x8(), checked, values);
    for (const BoardFileFault& f : found) faults += f.key + "\t" + faultLine(name, f) + "\n";
    if (!found.empty()) return static_cast<int>(found.size());
    lastValues = values;
    if (!putInEffect(checked, values)) {
        faults += "\t" + name + ": the board does not fit the pages\n";
        return 1;
    }
    return 0;
}

// The board in effect as a complete, commented board file, as --print-board writes it.
EXPORT(bbstro_board_print) const char* bbstroBoardPrint() {
    checkedInEffect();
    answer = boardFileText(currentValues, romFont8x8());
    return answer.c_str();
}

// The faults of what was given last: "key\tmessage\n" each, the message in the programs' words.
EXPORT(bbstro_board_faults) const char* bbstroBoardFaults() { return faults.c_str(); }

// Every setting for the editor's form, as JSON: its key, where it shows, how many names a
// list holds, its room in characters and what the values given last take of it, and the
// values of the board in effect.
EXPORT(bbstro_board_fields) const char* bbstroBoardFields() {
    const Board& board = checkedInEffect();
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
            if (line < 0) room = setting.room > 0 ? setting.room : FAREWELL_ROOM;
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
