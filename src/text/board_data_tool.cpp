// board_data_tool.cpp -- bbstro-board-data, the build's own program (built for the machine
// that builds): checks the values board.cmake and -D give with the program's check of a
// board, and writes board_data.h; or says each fault, one line each, and fails.
//
//   bbstro-board-data --scan FILE
//       reads board.cmake as text before CMake does, for what CMake itself reports badly:
//       a quote not closed on its line (CMake reads on to the file's end and floods the
//       screen) and a value not in double quotes (CMake takes a single word silently).
//       Faults go to standard output, "  board.cmake:LINE: ..."; the exit status is then 1.
//   bbstro-board-data --names
//       prints the settings' names, one a line (CMake reads -D values of these).
//   bbstro-board-data --header FILE [--values FILE]
//       checks the values of the values file (without one: every default) and writes
//       FILE when they fit (only when its text changes, so nothing is rebuilt for
//       nothing). Lines of the values file, each of three words, the name and the value
//       as two hex digits a byte ("-" for none):
//         file NAME VALUE  board_setting(NAME "value") of board.cmake
//         cache NAME VALUE the -D value of NAME in the build's cache
//         args NAME COUNT  board_setting(NAME ...) with COUNT arguments, not two
//       Faults go to standard output, "  NAME = "value": rule" or "  board.cmake: ...";
//       the exit status is then 1. Notes (a -D value winning) go to standard error.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "platform/platform.h"
#include "text/board_check.h"
#include "text/trimmed.h"

namespace {

std::string fromHex(const std::string& hex) {
    std::string s;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        s += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return s;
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

// The faults --scan finds in board.cmake's text.
std::vector<std::string> scanBoardCmake(const std::string& text) {
    std::vector<std::string> faults;
    int line = 1;
    std::size_t i = 0;
    const auto at = [&](std::size_t k) { return k < text.size() ? text[k] : '\0'; };
    const auto skipBracket = [&](std::size_t from) {  // [=[ ... ]=], from at its "["; false if none
        std::size_t k = from + 1;
        while (at(k) == '=') ++k;
        if (at(k) != '[') return false;
        const std::string close = "]" + std::string(k - from - 1, '=') + "]";
        const std::size_t end = text.find(close, k);
        const std::size_t stop = end == std::string::npos ? text.size() : end + close.size();
        for (std::size_t j = from; j < stop; ++j) line += text[j] == '\n';
        i = stop;
        return true;
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line, ++i;
        } else if (c == '#') {
            if (!(at(i + 1) == '[' && skipBracket(i + 1)))
                while (i < text.size() && text[i] != '\n') ++i;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t k = i;
            while (std::isalnum(static_cast<unsigned char>(at(k))) || at(k) == '_') ++k;
            const std::string command = text.substr(i, k - i);
            i = k;
            while (at(i) == ' ' || at(i) == '\t') ++i;
            if (at(i) != '(') continue;
            ++i;
            // The arguments, each quoted or not, up to the closing parenthesis.
            const int callLine = line;
            std::vector<std::pair<bool, std::string>> args;
            int depth = 1;
            while (i < text.size() && depth > 0) {
                const char a = text[i];
                if (a == '\n') {
                    ++line, ++i;
                } else if (a == ' ' || a == '\t' || a == '\r') {
                    ++i;
                } else if (a == '#') {
                    while (i < text.size() && text[i] != '\n') ++i;
                } else if (a == '(') {
                    ++depth, ++i;
                } else if (a == ')') {
                    --depth, ++i;
                } else if (a == '"') {
                    const int opened = line;
                    std::size_t k2 = i + 1;
                    for (; k2 < text.size() && text[k2] != '"'; ++k2) {
                        if (text[k2] == '\\') ++k2;
                        if (at(k2) == '\n') {
                            faults.push_back("board.cmake:" + std::to_string(opened) +
                                             ": the quote opened on this line is not closed on it (a value is one "
                                             "line of text in double quotes: board_setting(NAME \"value\"))");
                            return faults;  // what follows is read wrongly from here on
                        }
                    }
                    if (k2 >= text.size()) {
                        faults.push_back("board.cmake:" + std::to_string(opened) +
                                         ": the quote opened on this line is not closed");
                        return faults;
                    }
                    args.emplace_back(true, text.substr(i + 1, k2 - i - 1));
                    i = k2 + 1;
                } else if (a == '[' && skipBracket(i)) {
                    args.emplace_back(true, "");
                } else {
                    std::size_t k2 = i;
                    while (k2 < text.size() && !std::strchr(" \t\r\n()#\"", text[k2])) {
                        if (text[k2] == '\\') ++k2;
                        ++k2;
                    }
                    args.emplace_back(false, text.substr(i, k2 - i));
                    i = k2;
                }
            }
            if (command == "board_setting" && args.size() == 2 && !args[1].first)
                faults.push_back("board.cmake:" + std::to_string(callLine) + ": board_setting(" + args[0].second + " " +
                                 args[1].second + "): the value must be in double quotes (board_setting(" +
                                 args[0].second + " \"" + args[1].second + "\"))");
        } else {
            ++i;
        }
    }
    return faults;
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
        if (a == "--scan" && i + 1 < argc) {
            std::ifstream in(argv[++i], std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            if (!in) {
                std::cerr << "bbstro-board-data: cannot read " << argv[i] << '\n';
                return 2;
            }
            const std::vector<std::string> faults = scanBoardCmake(text.str());
            for (const std::string& f : faults) std::cout << "  " << f << '\n';
            return faults.empty() ? 0 : 1;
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
            name = fromHex(name == "-" ? "" : name);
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
