// cells_yardstick.h -- the cells drawn by libchafa with its default threads, as before.
#pragma once

#include "platform/term/pictures.h"

bool yardstickStartCells(const Placement& place, CellColours colours, Charset charset, size_t frameBudget,
                         std::string& error);
void yardstickEncodeCells(const Surface& screen, const ColourRegisters& colours, std::string& out);
void yardstickStopCells();
