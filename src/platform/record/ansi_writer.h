// ansi_writer.h -- the show as ANSI art: 80x25 cells of code page 437 in the text mode's
// 16 colours (bright backgrounds as iCE colours), the relief in half blocks and the
// page's lines as characters, with a SAUCE 00 record naming the board.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/common/sgr_cells.h"
#include "platform/common/text_cells.h"
#include "platform/record/record.h"

inline constexpr int ANSI_COLUMNS = 80;
inline constexpr int ANSI_ROWS = 25;

// What the SAUCE record says. Text is code page 437 (the board's name is ASCII); the
// date is CCYYMMDD.
struct SauceFields {
    std::string title, author, group, date;
};

// The SGR state of the file's screen: bold makes the foreground bright, blink (iCE
// colours) the background.
using AnsiPen = SgrPen;

// Appends one frame's cells (ANSI_COLUMNS x ANSI_ROWS). Without `before`, every cell, row
// after row from where the cursor is, each row's end wrapping to the next; with it, only
// the cells that differ, each run after a cursor move (and gaps of a few cells rewritten,
// shorter than a move).
void appendAnsiCells(std::string& out, const std::vector<TextCell>& cells, const std::vector<TextCell>* before,
                     AnsiPen& pen);

// The 128-byte SAUCE 00.5 record for an ANSi file of `fileSize` bytes before its end-of-file
// mark: 80x25, iCE colours, an 8-pixel font, legacy aspect, font "IBM VGA".
std::string sauceRecord(const SauceFields& fields, uint32_t fileSize);

// The recording date as SAUCE has it: today in local time, or SOURCE_DATE_EPOCH's day (UTC)
// when that is set (reproducible output).
std::string sauceDate();

// Where a page character cannot go into an ANSI file (0x09, 0x0A, 0x0D, 0x1A and 0x1B are
// controls there): a message naming the page, the line and the character; "" when none.
std::string ansiUnfitCharacters();

struct OutputRequest;
std::unique_ptr<FrameSink> openAnsiSink(const OutputRequest& request, std::string& error);
