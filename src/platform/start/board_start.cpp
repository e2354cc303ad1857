// board_start.cpp -- reading the run's board file, over the board the build put in.
#include "platform/start/board_start.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "driver/board_in_effect.h"
#include "platform/os/board_places.h"
#include "platform/platform.h"
#include "text/board_file.h"

namespace {

namespace fs = std::filesystem;

fs::path pathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

BoardValues& valuesInEffect() {
    static BoardValues values = boardValuesOf(builtBoard());
    return values;
}
std::string fileInEffect;

// The file's text, or the reason it cannot be a board file (a line naming it).
std::optional<std::string> fileText(const std::string& file, std::string& fault) {
    std::error_code ec;
    const fs::path path = pathOf(file);
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) {
        fault = file + ": no such file";
        return std::nullopt;
    }
    if (fs::is_directory(status)) {
        fault = file + ": a directory, not a board file";
        return std::nullopt;
    }
    if (!fs::is_regular_file(status)) {
        fault = file + ": not a regular file";
        return std::nullopt;
    }
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec && size > MAX_BOARD_FILE) {
        fault = file + ": " + std::to_string(size) + " bytes: larger than any board file can be (at most " +
                std::to_string(MAX_BOARD_FILE) + ")";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad()) {
        fault = file + ": cannot be read";
        return std::nullopt;
    }
    return text.str();
}

// Every fault of a file, one a line; none when `board` and `values` hold its board.
std::vector<std::string> readFile(const std::string& file, Board& board, BoardValues& values) {
    std::string fault;
    const std::optional<std::string> text = fileText(file, fault);
    if (!text) return {fault};
    std::vector<std::string> lines;
    for (const BoardFileFault& f : readBoardFile(*text, valuesInEffect(), romFont8x8(), board, values))
        lines.push_back(faultLine(file, f));
    return lines;
}

void print(std::FILE* to, const std::vector<std::string>& lines) {
    // A fault that cannot be said still stops the program with status 2.
    for (const std::string& l : lines) (void)std::fprintf(to, "%s\n", l.c_str());
    (void)std::fflush(to);
}

}  // namespace

bool startBoard(const std::string& named, std::FILE* err) {
    std::string file = named;
    if (file.empty())
        for (const std::string& place : os::boardPlaces()) {
            std::error_code ec;
            if (fs::exists(fs::symlink_status(pathOf(place), ec))) {
                file = place;
                break;
            }
        }
    if (file.empty()) return true;
    Board board;
    BoardValues values;
    const std::vector<std::string> faults = readFile(file, board, values);
    if (!faults.empty()) {
        print(err, faults);
        return false;
    }
    if (!applyBoard(board.data())) {
        print(err, {file + ": the board does not fit the pages"});
        return false;
    }
    valuesInEffect() = std::move(values);
    fileInEffect = file;
    return true;
}

const BoardValues& boardValuesInEffect() { return valuesInEffect(); }

const std::string& boardFileInEffect() { return fileInEffect; }

int checkBoardCommand(const std::string& file, std::FILE* out, std::FILE* err) {
    Board board;
    BoardValues values;
    const std::vector<std::string> faults = readFile(file, board, values);
    if (!faults.empty()) {
        print(err, faults);
        return 2;
    }
    std::fprintf(out, "%s: the board is fine\n", file.c_str());
    return std::fflush(out) == 0 ? 0 : 1;
}

std::string boardInEffectText() { return boardFileText(valuesInEffect(), romFont8x8()); }
