// board_start.h -- the board file of a run, read when a program starts: the file named
// (--board FILE, or a .toml dropped on the program), else the first that exists of the
// places os::boardPlaces() names (a symbolic link to nothing is no file that exists; a
// loop of links is named as one), else none (the build's board). Its faults are printed
// one a line, "FILE:LINE: key: rule", and the program stops with status 2 before it opens
// a window, a terminal or an output -- or, where nobody would read them there, shows them
// (the programs' own choice: readBoardOfRun gives them as lines).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "text/board_check.h"

// What reading the run's board gave: the file it came from ("" when none was named and
// none exists) and its faults, one line each ("FILE:LINE: key: rule"); none when the
// board was read, checked and applied.
struct BoardOfRun {
    std::string file;
    std::vector<std::string> faults;
};

// Reads, checks and applies the run's board (applyBoard), leaving the build's board in
// effect when it has faults.
BoardOfRun readBoardOfRun(const std::string& named);

// The faults, one a line, to `err` (flushed; a fault that cannot be said still stops the
// program with status 2).
void printBoardFaults(const std::vector<std::string>& faults, std::FILE* err = stderr);

// readBoardOfRun, its faults printed to `err`: false when there were any.
bool startBoard(const std::string& named, std::FILE* err = stderr);

// The file the board in effect came from, "" for the build's own.
const std::string& boardFileInEffect();

// --check-board FILE: "FILE: the board is fine" to `out` (status 0), or every fault to
// `err` (status 2). Applies nothing. A name that ends in " BBS" gets a note on `out`,
// since the show adds " BBS" to the name itself.
int checkBoardCommand(const std::string& file, std::FILE* out = stdout, std::FILE* err = stderr);

// --print-board: the board in effect as a complete, commented board file, opening with a
// comment that names the file it came from (or says it is the built-in board).
std::string boardInEffectText();

// True when the board file in effect was empty when it was read: a "--print-board > FILE"
// into it has emptied it before the program started.
bool boardFileInEffectIsEmpty();
