// faults_screen.cpp -- the faults of a bad board laid out for the 80x25 text screen.
#include "platform/start/faults_screen.h"

#include "text/cp437.h"

namespace {

constexpr std::size_t WIDTH = 79;  // a line of 80 would leave an empty row after it
constexpr std::size_t ROWS = 24;   // one short of the screen, so the last LF does not scroll it
constexpr std::size_t ROWS_A_FAULT = 3;

// UTF-8 text as the font's bytes.
std::string cp437Of(const std::string& utf8) {
    std::string bytes;
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t c = 0;
        const int length = readUtf8(utf8, at, c);
        const int code = length > 0 ? cp437OfUnicode(c) : -1;
        bytes += code >= 0x20 ? static_cast<char>(code) : '?';
        at += length > 0 ? static_cast<std::size_t>(length) : 1;
    }
    return bytes;
}

// `text` cut into rows of WIDTH characters.
std::vector<std::string> rowsOf(const std::string& text) {
    std::vector<std::string> rows;
    for (std::size_t at = 0; at < text.size() || rows.empty(); at += WIDTH) rows.push_back(text.substr(at, WIDTH));
    return rows;
}

}  // namespace

std::string faultsScreenText(const std::vector<std::string>& faults, std::string_view lastLine) {
    const std::vector<std::string> head = {"bbstro: the board file has faults, so the show does not start:", ""};
    std::vector<std::string> tail = {"", "Mend the file and start again (bbstro-record --check-board FILE checks it)."};
    if (!lastLine.empty()) tail.emplace_back(lastLine);
    std::vector<std::string> lines = head;
    const std::size_t room = ROWS - head.size() - tail.size() - 1;  // one for "... and N more"
    std::size_t shown = 0;
    for (const std::string& fault : faults) {
        std::vector<std::string> rows = rowsOf(cp437Of(fault));
        if (rows.size() > ROWS_A_FAULT) {
            rows.resize(ROWS_A_FAULT);
            rows.back().replace(WIDTH - 3, 3, "...");
        }
        if (lines.size() - head.size() + rows.size() > room) break;
        lines.insert(lines.end(), rows.begin(), rows.end());
        ++shown;
    }
    if (shown < faults.size()) lines.push_back("... and " + std::to_string(faults.size() - shown) + " more");
    lines.insert(lines.end(), tail.begin(), tail.end());
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}
