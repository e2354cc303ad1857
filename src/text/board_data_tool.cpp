// board_data_tool.cpp -- bbstro-board-data, the build's own program (built for the machine
// that builds): checks the values board.cmake and -D give with the program's check of a
// board, and writes board_data.h; or says each fault, one line each, and fails.
//
//   bbstro-board-data --names
//       prints the settings' names, one a line (CMake reads -D values of these).
//   bbstro-board-data --header FILE [--values FILE]
//       checks the values of the values file (without one: every default) and writes
//       FILE when they fit (only when its text changes, so nothing is rebuilt for
//       nothing). Lines of the values file, each of three words:
//         file NAME HEX    board_setting(NAME "value") of board.cmake, the value in hex
//         cache NAME HEX   the -D value of NAME in the build's cache
//         args NAME COUNT  board_setting(NAME ...) with COUNT arguments, not two
//       Faults go to standard output, "  NAME = "value": rule" or "  board.cmake: ...";
//       the exit status is then 1. Notes (a -D value winning) go to standard error.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "platform/platform.h"
#include "text/board_check.h"

namespace {

std::string fromHex(const std::string& hex) {
    std::string s;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        s += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return s;
}

std::string trimmed(const std::string& s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

int settingNamed(const std::string& name) {
    for (int s = 0; s < SETTING_COUNT; ++s)
        if (name == SETTINGS[s].name) return s;
    return -1;
}

// A board.cmake value as the check takes it: a list is one text of names separated by
// ";" (every ";" separates, so a name cannot hold one); an empty list has no names.
std::vector<std::string> valuesOfText(int s, const std::string& text) {
    if (!SETTINGS[s].names) return {text};
    const std::string all = trimmed(text);
    std::vector<std::string> names;
    if (all.empty()) return names;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = all.find(';', from);
        names.push_back(all.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return names;
        from = at + 1;
    }
}

bool writeIfChanged(const std::string& path, const std::string& text) {
    {
        std::ifstream old(path, std::ios::binary);
        if (old) {
            std::stringstream was;
            was << old.rdbuf();
            if (was.str() == text) return true;
        }
    }
    const std::string fresh = path + ".new";
    {
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) return false;
    }
    return std::rename(fresh.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string header, valuesPath;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--names") {
            for (const BoardSetting& s : SETTINGS) std::cout << s.name << '\n';
            return 0;
        }
        if (a == "--header" && i + 1 < argc) {
            header = argv[++i];
        } else if (a == "--values" && i + 1 < argc) {
            valuesPath = argv[++i];
        } else {
            std::cerr << "bbstro-board-data: unknown argument " << a << '\n';
            return 2;
        }
    }
    if (header.empty()) {
        std::cerr << "bbstro-board-data: --header FILE is needed\n";
        return 2;
    }

    std::vector<std::string> faults;
    BoardValues values = defaultBoardValues();
    std::array<std::string, SETTING_COUNT> shown;  // each value as the messages quote it
    for (int s = 0; s < SETTING_COUNT; ++s) {
        std::string joined;
        for (std::size_t k = 0; k < values.values[s].size(); ++k) joined += (k ? ";" : "") + values.values[s][k];
        shown[s] = joined;
    }
    if (!valuesPath.empty()) {
        std::ifstream in(valuesPath, std::ios::binary);
        if (!in) {
            std::cerr << "bbstro-board-data: cannot read " << valuesPath << '\n';
            return 2;
        }
        std::map<int, std::string> inFile, inCache;
        std::string op, name, third;
        while (in >> op >> name >> third) {
            if (name == "-") name.clear();
            const int s = settingNamed(name);
            if (op == "args") {
                if (name.empty())
                    faults.push_back(
                        "board.cmake: board_setting() needs a setting's name and its value in double quotes");
                else
                    faults.push_back("board.cmake: board_setting(" + name +
                                     " ...) takes the setting's name and one value in double quotes (" + third +
                                     " arguments given)");
            } else if (op == "file") {
                if (s < 0)
                    faults.push_back("board.cmake: there is no setting " + name + " (did you mean " +
                                     nearestName(name, NameSet::CmakeNames) + "?)");
                else if (inFile.count(s))
                    faults.push_back("board.cmake: " + name + " is set twice (keep one board_setting line for it)");
                else
                    inFile[s] = fromHex(third == "-" ? "" : third);
            } else if (op == "cache" && s >= 0) {
                inCache[s] = fromHex(third == "-" ? "" : third);
            }
        }
        for (int s = 0; s < SETTING_COUNT; ++s) {
            const bool filed = inFile.count(s) != 0, cached = inCache.count(s) != 0;
            if (!filed && !cached) continue;
            const std::string text = trimmed(cached ? inCache[s] : inFile[s]);
            if (filed && cached && text != trimmed(inFile[s]))
                std::cerr << SETTINGS[s].name << ": the -D value \"" << text
                          << "\" in this build's cache wins over board.cmake's \"" << trimmed(inFile[s])
                          << "\" (drop it with -U" << SETTINGS[s].name << ")\n";
            values.values[s] = valuesOfText(s, text);
            shown[s] = text;
        }
    }

    Board board;
    for (const BoardFault& f : checkBoard(values, romFont8x8(), board, ListWording::Separated))
        faults.push_back(std::string(SETTINGS[f.setting].name) + " = \"" + shown[f.setting] + "\": " + f.rule);
    if (!faults.empty()) {
        for (const std::string& f : faults) std::cout << "  " << f << '\n';
        return 1;
    }
    if (!writeIfChanged(header, boardDataHeader(board))) {
        std::cerr << "bbstro-board-data: cannot write " << header << '\n';
        return 2;
    }
    return 0;
}
