// pictures.h -- the show's picture as terminal output: sixel (libsixel), the kitty
// graphics protocol, or character cells (half blocks). Each encoder appends one frame's
// bytes to a string; writing them is the caller's business.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/colour_registers.h"
#include "types.h"

enum class PictureMode { SIXEL, KITTY, CELLS };
enum class CellColours { SIXTEEN, TWO_FIFTY_SIX, TRUECOLOUR };
// How the block characters are written: UTF-8, or the PC's code page 437 (DOS and BBS
// terminals such as SyncTERM in their CP437 mode).
enum class Charset { UTF8, CP437 };

// The pages' lines in cells: as characters over the picture, as the picture draws them
// (in half blocks), or characters wherever a glyph would lose pixels (cellTextShown).
enum class CellText { AUTO, CHARACTERS, PICTURE };

// The bytes a second the cells may take unless told otherwise: an 80x25 terminal's
// picture within 64 KB/s (a 512 kbit/s line), the frame's questions included.
constexpr size_t CELLS_RATE = 60000;

// The terminal's text area: cells, and pixels when the terminal tells them (0 otherwise).
struct TerminalSize {
    int columns = 80;
    int rows = 24;
    int pixelWidth = 0;
    int pixelHeight = 0;
};

// Where the picture goes, in cells from the top-left (0-based), and how many it covers.
struct Placement {
    int column = 0, row = 0, columns = 0, rows = 0;
};

// The picture at 4:3 (the VGA's 320x200 filled a 4:3 tube), as large as the text area
// holds, centred. Cells are taken as twice as tall as wide unless the terminal gives its
// pixel size.
Placement placePicture(const TerminalSize& size);

// Sixel, 320x200 at the terminal's own pixels, at the cell (column, row): the colour
// indices as they are, with the registers as the sixel palette. Sixel colours are
// percentages, so a channel may come back one 8-bit level off. False (with `error`) when
// libsixel fails.
bool encodeSixel(const Surface& screen, const ColourRegisters& colours, int column, int row, std::string& out,
                 std::string& error);

// The kitty graphics protocol: the exact 24-bit picture (zlib-compressed), scaled by the
// terminal into `place`. Each frame replaces the one before it.
void encodeKitty(const Surface& screen, const ColourRegisters& colours, const Placement& place, std::string& out);
// What a kitty terminal must be sent to forget the pictures (on the way out).
std::string kittyForget();

// What ends a sixel or kitty frame of which only `sent` went out: the string it was in
// closed, and a kitty picture cut between or inside its chunks given an empty last chunk
// (kitty 0.26 otherwise waits for more of it, even after a delete, and takes the next
// picture or graphics query it is sent, ours or another program's, as more of this one).
std::string endOfCutPicture(std::string_view sent);

// Character cells: upper-half blocks, two picture rows a cell, averaged into
// `place` in the colours the terminal takes. Only the cells that differ from what was
// last sent are written; after startCells (a new layout, a cleared screen) every cell
// is. `frameBudget` bytes a frame at most (0: no limit): when the changes take more, the
// cells furthest from what the terminal shows are written first and the rest in the
// frames after, so that a picture that holds still is reached in full.
bool startCells(const Placement& place, CellColours colours, Charset charset, size_t frameBudget, std::string& error);
void encodeCells(const Surface& screen, const ColourRegisters& colours, std::string& out);
// A new budget for the frames from now on (a line's rate measured), the cells kept.
void setCellsBudget(size_t frameBudget);
// The placement's last cell (bottom-right) is never written, until the next startCells.
void leaveLastCell();
void stopCells();

// cell_text.cpp: the pages' lines as characters in the cells (the same placement and, in
// 16 colours, the same cells as bbstro-record's ANSI art). Set before startCells.
void setCellText(CellText choice);
// Whether a picture of `place` gets its lines as characters: when told so, or (AUTO) when
// the picture has fewer than 320x120 cells, so that a glyph's 8x8 pixels cannot each have
// a half block.
bool cellTextShown(const Placement& place);
// A character of a line: cell `cell` of the placement (row by row), in `fg` on `bg` as the
// cells' colours are kept (16: 0..15, 256: xterm's 16..255, truecolour: 0xRRGGBB).
struct CellCharacter {
    size_t cell;
    uint8_t code;
    int32_t fg, bg;
};
// The 8-bit channels of one of xterm's 240 colours (16..255): the 6x6x6 cube from 16 and
// the grey ramp from 232, which the cells are drawn in at 256 colours. A table: the
// cells ask for thousands a frame when they compare what they sent with what they would.
inline std::array<int, 3> xtermChannels(int32_t index) {
    static constexpr auto CHANNELS = [] {
        constexpr int CUBE[6] = {0, 95, 135, 175, 215, 255};
        std::array<std::array<uint8_t, 3>, 256> channels{};  // 0..15: the terminal's own, not asked for
        for (int i = 16; i < 232; ++i) {
            const int c = i - 16;
            channels[i] = {static_cast<uint8_t>(CUBE[c / 36]), static_cast<uint8_t>(CUBE[c / 6 % 6]),
                           static_cast<uint8_t>(CUBE[c % 6])};
        }
        for (int i = 232; i < 256; ++i) {
            const auto grey = static_cast<uint8_t>(8 + 10 * (i - 232));
            channels[i] = {grey, grey, grey};
        }
        return channels;
    }();
    const std::array<uint8_t, 3>& c = CHANNELS[static_cast<uint8_t>(index)];
    return {c[0], c[1], c[2]};
}
// The shown page's characters for a picture of `place`, the text in its own colour on
// the shadow's (in 256 colours, the nearest of xterm's 240; in truecolour, exactly). 16
// colours take the text screen's cells (textModeCells) instead.
void cellCharacters(const Surface& screen, const ColourRegisters& colours, const Placement& place, CellColours depth,
                    std::vector<CellCharacter>& characters);
