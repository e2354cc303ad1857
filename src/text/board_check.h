// board_check.h -- the one check of a board's values: code page 437 characters, room on
// each line measured against the font, the lengths of lists and farewell lines. The build
// runs it on board.cmake (through a small program of its own) and every program on a
// board file when it starts, so both refuse the same values with the same rules.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/board_layout.h"

// A board's values as a sysop writes them: UTF-8, one text for each setting or the names
// of a list (spaces at either end of each are dropped by the check).
struct BoardValues {
    std::array<std::vector<std::string>, SETTING_COUNT> values;
};

// Every setting's default (SETTINGS), as values.
BoardValues defaultBoardValues();
// The values of a board the build put in (code page 437 bytes back to UTF-8).
BoardValues boardValuesOf(const BoardData& board);

// A checked board: every value as the code page 437 bytes the pages and the farewell use.
// data() points into it: it lives as long as the Board and its values stay as they are.
struct Board {
    std::array<std::vector<std::string>, SETTING_COUNT> bytes;
    BoardData data() const;
};

// A board's values copied into a Board of their own.
Board boardOf(const BoardData& board);

struct BoardFault {
    Setting setting;
    std::string rule;  // what the value breaks, e.g. "24 characters, 1 too many: ..."
};

// How a list's count is worded: a board.cmake list is one text of names separated by ";".
enum class ListWording : uint8_t { Array, Separated };

// Checks every value; the faults found (at most one for each setting), none when `board`
// holds the checked bytes. `font` is the 8x8 font of 256 glyphs the pages are drawn with.
std::vector<BoardFault> checkBoard(const BoardValues& values, const uint8_t* font, Board& board,
                                   ListWording wording = ListWording::Array);

// The name as the farewell prints it: farewellName, or else the name's ASCII form
// (asciiOfCp437, each character), which the check makes sure it has.
std::string farewellNameOf(const BoardData& board);

// How many characters of ink in all eight columns (full blocks) a setting's line takes
// before the text runs off the picture: the room the README gives. 0 for lists and farewell
// lines (their room is their field or FAREWELL_ROOM).
int roomOf(Setting s, const uint8_t* font);

// The known name nearest to a misspelt one (edit distance; case does not count): among the
// settings' board.cmake names, or among the board file's keys.
enum class NameSet : uint8_t { CmakeNames, FileKeys };
const char* nearestName(std::string_view name, NameSet set);

// The board as board_data.h for the build: BOARD_DATA with every value a C++ string literal.
std::string boardDataHeader(const Board& board);
