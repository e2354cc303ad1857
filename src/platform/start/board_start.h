// board_start.h -- the board file of a run, read when a program starts: the file named
// (--board FILE, or a .toml dropped on the program), else the first that exists of the
// places os::boardPlaces() names, else none (the build's board). Its faults are printed one
// a line, "FILE:LINE: key: rule", and the program stops with status 2 before it opens a
// window, a terminal or an output.
#pragma once

#include <cstdio>
#include <string>

#include "text/board_check.h"

// Reads, checks and applies the run's board (applyBoard). False after printing every
// fault to `err`.
bool startBoard(const std::string& named, std::FILE* err = stderr);

// The values of the board in effect: the build's, with the run's board file over them.
const BoardValues& boardValuesInEffect();

// The file the board in effect came from, "" for the build's own.
const std::string& boardFileInEffect();

// --check-board FILE: "FILE: the board is fine" to `out` (status 0), or every fault to
// `err` (status 2). Applies nothing.
int checkBoardCommand(const std::string& file, std::FILE* out = stdout, std::FILE* err = stderr);

// --print-board: the board in effect as a complete, commented board file.
std::string boardInEffectText();
