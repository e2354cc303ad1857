// board_start.cpp -- reading the run's board file, over the board the build put in.
#include "platform/start/board_start.h"

#include <cstdio>
#include <optional>

#include "driver/board_in_effect.h"
#include "platform/os/board_places.h"
#include "platform/os/console.h"
#include "platform/os/files.h"
#include "platform/platform.h"
#include "platform/start/file_text.h"
#include "text/board_file.h"
#include "text/board_layout.h"
#include "text/trimmed.h"

namespace {

BoardValues& valuesInEffect() {
    static BoardValues values = boardValuesOf(builtBoard());
    return values;
}
std::string fileInEffect;
bool fileInEffectEmpty = false;

// The file's text, or the reason it cannot be a board file (a line naming it).
std::optional<std::string> fileText(const std::string& file, std::string& fault) {
    std::string text;
    if (!readFileText(file, MAX_BOARD_FILE, "board file", text, fault)) {
        fault = file + ": " + fault;
        return std::nullopt;
    }
    return text;
}

// Every fault of a file, one a line; none when `board` and `values` hold its board.
std::vector<std::string> readFile(const std::string& file, Board& board, BoardValues& values, bool* empty = nullptr) {
    std::string fault;
    const std::optional<std::string> text = fileText(file, fault);
    if (!text) return {fault};
    if (empty) *empty = text->empty();
    std::vector<std::string> lines;
    for (const BoardFileFault& f : readBoardFile(*text, valuesInEffect(), romFont8x8(), board, values))
        lines.push_back(faultLine(file, f));
    return lines;
}

// The first place that holds a file: one a link leads to counts, a link to nothing does not
// (the next place is looked at), and a place the system cannot tell about (a loop of links,
// a folder that may not be searched) is taken, to be named with its fault: skipping it
// would start the show with another board than the sysop's, without a word.
std::string firstPlace() {
    for (const std::string& place : os::boardPlaces()) {
        os::Kind kind;
        std::string reason;
        if (!os::kindOf(place, kind, reason) || kind != os::Kind::MISSING) return place;
    }
    return "";
}

// The show draws ".■ name BBS ■." and the farewell says "name BBS": a name that ends in
// " BBS" shows it twice. `name` as the show takes it, without the spaces at its ends.
bool endsInBbs(std::string_view name) {
    constexpr std::string_view END = " BBS";
    if (name.size() < END.size()) return false;
    std::string tail(name.substr(name.size() - END.size()));
    for (char& c : tail) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return tail == END;
}

}  // namespace

BoardOfRun readBoardOfRun(const std::string& named) {
    BoardOfRun run{named.empty() ? firstPlace() : named, {}};
    if (run.file.empty()) return run;
    Board board;
    BoardValues values;
    bool empty = false;
    run.faults = readFile(run.file, board, values, &empty);
    if (!run.faults.empty()) return run;
    if (!applyBoard(board.data())) {
        run.faults.push_back(run.file + ": the board does not fit the pages");
        return run;
    }
    valuesInEffect() = std::move(values);
    fileInEffect = run.file;
    fileInEffectEmpty = empty;
    return run;
}

void printBoardFaults(const std::vector<std::string>& faults, std::FILE* err) {
    std::string text;
    for (const std::string& l : faults) text += l + "\n";
    (void)writeText(err, text);
}

bool startBoard(const std::string& named, std::FILE* err) {
    const BoardOfRun run = readBoardOfRun(named);
    printBoardFaults(run.faults, err);
    return run.faults.empty();
}

const std::string& boardFileInEffect() { return fileInEffect; }

bool boardFileInEffectIsEmpty() { return !fileInEffect.empty() && fileInEffectEmpty; }

int checkBoardCommand(const std::string& file, std::FILE* out, std::FILE* err) {
    Board board;
    BoardValues values;
    const std::vector<std::string> faults = readFile(file, board, values);
    if (!faults.empty()) {
        printBoardFaults(faults, err);
        return 2;
    }
    std::string said = file + ": the board is fine\n";
    const std::string name = trimmed(values.values[NAME].front());
    if (endsInBbs(name))
        said += file + ": note: name: the show adds \" BBS\" to the name itself (the title \".\u25a0 " + name +
                " BBS \u25a0.\", the farewell \"" + name + " BBS\"): leave it out of the name\n";
    // Allowed, but seldom meant: said as the editor says it at the field.
    if (name.empty())
        said += file + ": note: name: the name is empty: the title shows only \"BBS\" and the farewell no name\n";
    for (const auto& [setting, which] : {std::pair{DIAL_1, "first"}, {DIAL_2, "second"}})
        if (trimmed(values.values[setting].front()).empty())
            said += file + ": note: " + SETTINGS[setting].key + ": the " + which +
                    " number is empty: the first page and the farewell show none\n";
    return writeText(out, said) ? 0 : 1;
}

std::string boardInEffectText() {
    const std::string from = fileInEffect.empty() ? std::string("none: the built-in board") : fileInEffect;
    return "# The board in effect came from: " + from + "\n" + boardFileText(valuesInEffect(), romFont8x8());
}
