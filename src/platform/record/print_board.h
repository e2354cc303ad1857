// print_board.h -- bbstro-record --print-board [-o FILE]: the board in effect written out as
// a complete board file, to start editing from.
#pragma once

#include <string>

// The board in effect (boardInEffectText) to standard output ("" or "-"), or to `output`
// put in place only when complete (replacing the board file in effect too, safely). Refuses,
// with status 2 and the safe form, standard output that is the board file in effect, or a
// board file in effect that is empty while standard output is no terminal: a shell's
// "> FILE" (or a tee) has emptied the sysop's file before the program read it. 0 when
// written, 1 when writing failed.
int printBoardCommand(const std::string& output);
