// platform.h -- display, keyboard and console services: the one interface between the
// show and the machine it runs on.
//
// The show was written against a VGA card, the video and keyboard BIOS and DOS. Every
// backend (window/, saver/, scr/, record/, term/, web/, and null/, the tests' platform)
// provides these operations; each program links exactly one of them. Nothing in the show tests an
// operation for failure.
#pragma once

#include <cstdint>

#include "types.h"

inline constexpr uint8_t MODE_GRAPHICS_320X200 = 0x13;  // 320x200, 256 colours, a byte a pixel
inline constexpr uint8_t MODE_TEXT_80X25 = 0x03;

// 0x13: the display shows `screen`, every pixel colour index 0 (black).
// 0x03: the graphics display goes away; what follows is plain console text.
void setVideoMode(uint8_t mode);

// The whole colour table, entry 0 first: 256 x (red, green, blue), each a 6-bit level
// 0..63 (63 is full). The caller's bytes are copied; they may go away after the call.
void loadPalette(const uint8_t* levels768);

// One colour register, levels 0..63.
void setPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);

// The 8x8 font of the graphics mode: 2,048 bytes, glyph c at byte 8*c, rows top to
// bottom, bit 7 the leftmost pixel, a set bit is ink. Code page 437 glyphs. The bytes
// live as long as the program.
const uint8_t* romFont8x8();

// Display memory: what is written here is what the display shows, once showScreen has
// been called. Only the driver's presentFrame writes it.
extern Surface screen;

// Makes the display show `screen` as it now stands (display memory on the VGA is visible
// as written; a window needs to be told) and paces the show: returns at the frame's slot
// on the backend's schedule. Called once at the end of every presentFrame.
void showScreen();

// True when a keystroke is waiting; the keystroke stays waiting. A bare modifier or lock
// key makes no keystroke.
bool keyWaiting();

// Takes exactly one keystroke, waiting for one if none is there. The value is not used.
void readKey();

// Writes the bytes before the first '$' to standard output unchanged, and flushes.
void printDollarString(const char* text);

// Ends the program with the status. Never returns.
[[noreturn]] void exitProgram(int status);
