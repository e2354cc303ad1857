// term.h -- bbstro-term's choices: which picture, which colours; the terminal's answers
// decide what is left to them.
#pragma once

#include <optional>
#include <string>

#include "platform/term/pictures.h"

struct TermChoices {
    std::optional<PictureMode> mode;     // none: ask the terminal, then the environment
    std::optional<CellColours> colours;  // none: from the environment (cells only)
    Charset charset = Charset::UTF8;     // of the cells' blocks
    size_t rate = CELLS_RATE;            // bytes a second the cells may take; 0: no limit
    CellText text = CellText::AUTO;      // the pages' lines in the cells
};

// Checks the line and keeps the choices; call before runShow(). Not a terminal: a
// message on stderr, exit status 2.
void startTerminalShow(const TermChoices& choices);
