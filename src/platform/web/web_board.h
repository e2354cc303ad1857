// web_board.h -- the board in effect in a web module, for the page's texts: the one the
// build put in (web_builtin.cpp, the show's own module), or the last one given and taken
// (web_board.cpp, the modules that read boards).
#pragma once

#include "text/board.h"

const BoardData& boardDataInEffect();
