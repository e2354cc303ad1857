// board_in_effect.h -- the board the show draws and says farewell with: the one the build
// put in, until applyBoard gives another before the show starts.
#pragma once

#include "text/board.h"

// The board the build put in (board.cmake's values, checked by the build).
const BoardData& builtBoard();

// The board in effect: builtBoard() until applyBoard gives another (its own copy, valid
// until the next applyBoard). The ANSI picture's SAUCE record takes author and group here.
const BoardData& boardInEffect();

// Makes `board` the one in effect: both pages' records and the farewell are built from it
// into their fixed places (the board's values are copied; it need not outlive the call).
// Call before the show starts. False, and nothing changed, when it does not fit (never for
// a board that checkBoard accepted).
bool applyBoard(const BoardData& board);
