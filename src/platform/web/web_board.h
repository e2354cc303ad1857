// web_board.h -- the board in effect in a web module, for the page's texts.
#pragma once

#include "text/board_check.h"

// The board the module draws: the built-in one until a board is given and taken.
const Board& boardInEffect();
