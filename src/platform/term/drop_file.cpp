// drop_file.cpp -- DOOR32.SYS and DOOR.SYS, line by line, every value checked.
#include "platform/term/drop_file.h"

#include <charconv>
#include <cstdint>
#include <vector>

#include "platform/start/file_text.h"
#include "text/trimmed.h"

namespace {

constexpr size_t LINE_AT_MOST = 256;    // a drop file's lines are short; longer is no drop file
constexpr size_t LINES_AT_MOST = 1000;  // DOOR.SYS has 52: far more is no drop file
// The longest file of such lines with their CR LF: a larger one is refused unread.
constexpr std::uintmax_t FILE_AT_MOST = LINES_AT_MOST * (LINE_AT_MOST + 2);
constexpr int MINUTES_AT_MOST = 100000;  // about ten weeks
constexpr int BAUD_AT_MOST = 100000000;
constexpr std::string_view BLANKS = " \t";  // around a value of a hand-edited file

bool readLines(const std::string& path, const char* kind, std::vector<std::string>& lines, std::string& error) {
    const std::string file = kind + std::string(" file ") + path + ": ";
    std::string text, fault;
    if (!readFileText(path, FILE_AT_MOST, "drop file", text, fault)) {
        error = file + fault;
        return false;
    }
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (lines.size() == LINES_AT_MOST) {
            error = file + "line " + std::to_string(LINES_AT_MOST + 1) + ": a drop file has at most " +
                    std::to_string(LINES_AT_MOST) + " lines";
            return false;
        }
        // Plain text, as a board writes it: an editor's byte-order mark or a NUL (UTF-16,
        // or no text at all) would only show as invisible characters in a message.
        if (lines.empty() &&
            (line.starts_with("\xef\xbb\xbf") || line.starts_with("\xff\xfe") || line.starts_with("\xfe\xff"))) {
            error = file +
                    "starts with a byte-order mark (Unicode text from an editor); a drop file is plain "
                    "text in the PC's character set, with none";
            return false;
        }
        if (line.find('\0') != std::string::npos) {
            error = file + "line " + std::to_string(lines.size() + 1) +
                    " has a NUL byte: not a text file (or UTF-16 text); a drop file is plain text";
            return false;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();  // CR LF, as DOS writes them
        if (line.size() > LINE_AT_MOST) {
            error = file + "line " + std::to_string(lines.size() + 1) + " is longer than " +
                    std::to_string(LINE_AT_MOST) + " characters";
            return false;
        }
        lines.push_back(std::move(line));
    }
    return true;
}

struct Reader {
    const char* kind;
    const std::string& path;
    const std::vector<std::string>& lines;
    std::string& error;

    bool fail(size_t line, const char* what, const std::string& rule) {
        error = kind + std::string(" file ") + path + ": line " + std::to_string(line) + " (" + what + ") ";
        error +=
            line <= lines.size() ? "is \"" + trimmed(lines[line - 1], BLANKS) + "\": " + rule : "is missing: " + rule;
        return false;
    }

    // Line `line` (from 1) as a whole number from `low` to `high`.
    bool number(size_t line, const char* what, int low, int high, int& value) {
        const std::string rule = "must be a whole number from " + std::to_string(low) + " to " + std::to_string(high);
        if (line > lines.size()) return fail(line, what, rule);
        const std::string text = trimmed(lines[line - 1], BLANKS);
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
            return fail(line, what, rule);
        return true;
    }
};

}  // namespace

bool readDoor32(const std::string& path, DropFile& drop, std::string& error) {
    std::vector<std::string> lines;
    if (!readLines(path, "DOOR32.SYS", lines, error)) return false;
    Reader r{"DOOR32.SYS", path, lines, error};
    DropFile d;
    int connection = 0, emulation = 0;
    if (!r.number(1, "the connection type", 0, 2, connection)) return false;
    d.connection = static_cast<Connection>(connection);
    if (!r.number(2, "the line's handle", 0, 65535, d.handle)) return false;
    if (d.connection == Connection::LOCAL) d.handle = -1;  // the door's own standard input and output
    if (!r.number(3, "the baud rate", 0, BAUD_AT_MOST, d.baud)) return false;
    if (!r.number(9, "the minutes left", 0, MINUTES_AT_MOST, d.minutesLeft)) return false;
    if (!r.number(10, "the emulation", 0, 4, emulation)) return false;
    d.ansi = emulation != 0;  // 0 ASCII; ANSI, Avatar, RIP and all graphics take ANSI
    if (!r.number(11, "the node", 0, 65535, d.node)) return false;
    drop = d;
    return true;
}

bool readDoorSys(const std::string& path, DropFile& drop, std::string& error) {
    std::vector<std::string> lines;
    if (!readLines(path, "DOOR.SYS", lines, error)) return false;
    Reader r{"DOOR.SYS", path, lines, error};
    DropFile d;
    const std::string port = lines.empty() ? "" : trimmed(lines[0], BLANKS);
    // COMn: with n 0 (local) to 255; the line itself is the door's standard input and output.
    int portNumber = -1;
    if (port.size() < 5 || port.compare(0, 3, "COM") != 0 || port.back() != ':' ||
        std::from_chars(port.data() + 3, port.data() + port.size() - 1, portNumber).ptr !=
            port.data() + port.size() - 1 ||
        portNumber < 0 || portNumber > 255)
        return r.fail(1, "the port", "must be COM0: (local) to COM255:");
    d.connection = portNumber == 0 ? Connection::LOCAL : Connection::SERIAL;
    // The baud rate as it begins line 2 ("2400", "38400 locked"); boards write all sorts
    // there, so anything else only leaves the rate unknown.
    if (lines.size() >= 2) {
        const std::string baud = trimmed(lines[1], BLANKS);
        int value = 0;
        if (std::from_chars(baud.data(), baud.data() + baud.size(), value).ec == std::errc() && value > 0 &&
            value <= BAUD_AT_MOST)
            d.baud = value;
    }
    if (!r.number(4, "the node", 0, 65535, d.node)) return false;
    if (!r.number(19, "the minutes left", 0, MINUTES_AT_MOST, d.minutesLeft)) return false;
    const std::string graphics = lines.size() >= 20 ? trimmed(lines[19], BLANKS) : "";
    if (graphics != "GR" && graphics != "NG" && graphics != "7E")
        return r.fail(20, "the graphics mode", "must be GR (ANSI), NG (none) or 7E (7-bit, none)");
    d.ansi = graphics == "GR";
    drop = d;
    return true;
}
