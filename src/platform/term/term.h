// term.h -- bbstro-term's choices: which picture, which colours, the line a door is
// given and how long the show may run; the terminal's answers decide what is left.
// A modem's caller (the board says 2400 bps or less) gets the ANSI text form such a line
// is used to: 16 colours, the PC's characters, the pages' lines as text, few bytes a
// frame.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/term/pictures.h"

struct TermChoices {
    std::optional<PictureMode> mode;     // none: ask the terminal, then the environment
    std::optional<CellColours> colours;  // none: from the environment (cells only)
    Charset charset = Charset::UTF8;     // of the cells' blocks
    size_t rate = CELLS_RATE;            // bytes a second the cells may take; 0: no limit
    CellText text = CellText::AUTO;      // the pages' lines in the cells
    bool plainText = false;              // no ANSI at all: the pages' lines, then the farewell
    bool telnet = false;                 // a raw telnet socket: the client's commands are no keys
    bool telnetOnASocket = false;        // telnet if the line turns out to be a socket (DOOR.SYS)
    bool probeCharset = false;           // ask the terminal whether it takes UTF-8 (a door, no --charset)
    size_t lineRate = 0;                 // bytes a second the board says the line carries; 0: not said
    int handle = -1;                     // a door's inherited line; -1: standard input and output
    int seconds = 0;                     // the show ends by itself after this long; 0: never
};

// At this many bits a second and below, a line is a modem's.
inline constexpr int MODEM_BAUD_AT_MOST = 2400;

// Checks the line and keeps the choices; call before runShow(). Not a terminal: a
// message on stderr, exit status 2.
void startTerminalShow(const TermChoices& choices);
