// web_builtin.cpp -- the show's own module draws the board the build put in, and reads no
// board files (a page with ?board= and the editor load the module that does).
#include "driver/board_in_effect.h"
#include "web_board.h"

const BoardData& boardDataInEffect() { return builtBoard(); }
