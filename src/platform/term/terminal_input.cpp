// terminal_input.cpp -- answers and keystrokes in the bytes from the terminal.
#include "platform/term/terminal_input.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// A number in an answer stops at NUMBER_AT_MOST: the caller's terminal may say anything,
// and a pixel size times the column count must still fit in an int.
constexpr int NUMBER_AT_MOST = 9999;

std::vector<int> numbers(const std::string& text) {
    std::vector<int> values;
    int value = 0;
    bool any = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            value = std::min(value * 10 + (c - '0'), NUMBER_AT_MOST);
            any = true;
        } else if (c == ';') {
            values.push_back(any ? value : 0);
            value = 0;
            any = false;
        }
    }
    values.push_back(any ? value : 0);
    return values;
}

// A CSI sequence, ESC [ params final: an answer (true) or a key (false).
bool noteAnswer(const std::string& params, char final, TerminalAnswers& answers) {
    // Device attributes: a VT terminal answers ESC [ ? ... c; the BBS clients' CTerm
    // answers ESC [ = ... c (its name in ASCII and version), which has no sixel to say.
    // ESC [ > ... c (secondary attributes) is never asked, but no key sends it either.
    if (final == 'c' && !params.empty() && (params[0] == '?' || params[0] == '=')) {
        ++answers.deviceAttributes;
        const std::vector<int> values = numbers(params.substr(1));
        for (size_t i = 1; params[0] == '?' && i < values.size(); ++i)
            if (values[i] == 4) answers.sixel = true;
        return true;
    }
    if (final == 'c' && !params.empty() && params[0] == '>') return true;
    if (final == 't') {
        const std::vector<int> values = numbers(params);
        if (values.size() == 3 && values[0] == 6) {
            answers.cellHeight = values[1];
            answers.cellWidth = values[2];
        } else if (values.size() == 3 && values[0] == 4) {
            answers.textHeight = values[1];
            answers.textWidth = values[2];
        }
        return true;
    }
    if (final == 'S' && !params.empty() && params[0] == '?') {  // graphics attributes: 2 (sixel), status, w, h
        const std::vector<int> values = numbers(params.substr(1));
        if (values.size() == 4 && values[0] == 2 && values[1] == 0) {
            answers.sixelWidth = values[2];
            answers.sixelHeight = values[3];
        }
        return true;
    }
    if (final == 'R' && answers.expectCursor > 0) {
        const std::vector<int> values = numbers(params);
        if (values.size() == 2) {
            answers.cursorRow = values[0];
            answers.cursorColumn = values[1];
            if (answers.cursorReports++ == 0) answers.firstCursorColumn = values[1];
            --answers.expectCursor;
            return true;
        }
    }
    return false;
}

}  // namespace

// `at` moves only past complete items, so each break leaves it on the ESC of the unfinished one.
int takeInput(std::string& input, TerminalAnswers& answers, bool flush) {
    int keys = 0;
    size_t at = 0;
    while (at < input.size()) {
        if (input[at] != '\x1b') {
            ++keys;
            ++at;
            continue;
        }
        if (at + 1 >= input.size()) break;  // a lone ESC so far
        const char second = input[at + 1];
        if (second == '[') {
            // Parameter and intermediate bytes lie below 0x40, so the first byte in 0x40 to 0x7e
            // ends the sequence.
            size_t end = at + 2;
            while (end < input.size() && !(input[end] >= 0x40 && input[end] <= 0x7e)) ++end;
            if (end >= input.size()) break;  // unfinished
            if (!noteAnswer(input.substr(at + 2, end - at - 2), input[end], answers)) ++keys;
            at = end + 1;
        } else if (second == '_') {
            const size_t end = input.find("\x1b\\", at + 2);
            if (end == std::string::npos) break;  // unfinished
            const std::string body = input.substr(at + 2, end - at - 2);
            if (body.size() > 1 && body[0] == 'G' && body.find(";OK") != std::string::npos) answers.kitty = true;
            at = end + 2;
        } else if (second == 'O') {  // SS3: F1-F4 and keypad keys on some terminals
            if (at + 2 >= input.size()) break;
            ++keys;
            at += 3;
        } else {  // Alt with a key, or Escape followed by a key
            ++keys;
            at += 2;
        }
    }
    // With "a" followed by ESC [, one key is counted and the two bytes stay; an "A" appended
    // before the next call completes the arrow key.
    input.erase(0, at);
    // Whatever is left counts as one key, however many bytes it has.
    if (flush && !input.empty()) {
        ++keys;
        input.clear();
    }
    return keys;
}
