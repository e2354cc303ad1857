// board_file.h -- board files: a board's settings as a TOML text (board.toml), read over
// the values of another board and checked by checkBoard; and the board written back as a
// complete, commented file. Text in, text out: nothing here touches the file system, so a
// page in a browser can check and show a board with the same code (the reading of files
// and the places they are looked for are board_start.h's).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/board_check.h"

// Larger than any board file can be: 31 settings of at most a few hundred bytes each.
inline constexpr std::size_t MAX_BOARD_FILE = 64 * 1024;

struct BoardFileFault {
    int line = 0;      // from 1; 0 when the fault is the file's as a whole
    int column = 0;    // from 1, for a fault of the TOML itself; 0 otherwise
    std::string key;   // the setting's key as the file names it ("" for the TOML itself)
    std::string rule;  // what is wrong, e.g. "38 characters, 1 too many: ..."
};

// Reads a board file's text (UTF-8, a byte order mark and CR LF line ends taken) over
// `base`: the keys it gives replace those values, the others keep theirs; then checks the
// whole board. Returns every fault found (the TOML's syntax, keys unknown, values of the
// wrong type, then each value the check refuses, on the line of its key); none when `board`
// holds the checked board and `values` the values read.
std::vector<BoardFileFault> readBoardFile(std::string_view text, const BoardValues& base, const uint8_t* font,
                                          Board& board, BoardValues& values);

// One line for a fault: "FILE:LINE: key: rule" ("FILE:LINE:COLUMN: rule" for the TOML's
// syntax, "FILE: rule" for the file as a whole).
std::string faultLine(std::string_view file, const BoardFileFault& fault);

// The board of `values` as a complete board file: every key with its value, each under a
// comment that says where it shows and how long it may be.
std::string boardFileText(const BoardValues& values, const uint8_t* font);
