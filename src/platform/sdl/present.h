// present.h -- shows the 320x200 indexed picture in an SDL window: 4:3, centred, letterboxed
// in black, sharp (nearest pixel) at any window size, on the cheaper of two paths.
//
// The renderer path draws through SDL's accelerated renderer (a streaming texture, scaled
// by the GPU, vsync where asked and offered). The framebuffer path writes the window's
// own surface (SDL_GetWindowSurface, the system's native framebuffer: XShm under X11) in
// one pass that looks up each colour and scales, and hands over only the picture's
// rectangle; the black bars are drawn at every full redraw (exposed, resized). Where GL is a
// software rasteriser (llvmpipe, softpipe, swrast...) the "accelerated" renderer scales and
// clears the whole window on the processor, at five times the framebuffer's cost, so the
// framebuffer is chosen there; it cannot wait for vsync.
//
// One window at a time; used by the show's window and by anything else that draws the
// show into a window (a window of its own, or a foreign one from SDL_CreateWindowFrom).
#pragma once

#include <SDL.h>

#include <string>

#include "platform/common/colour_registers.h"

enum class PresentChoice {
    AUTOMATIC,    // the renderer where GL is hardware, the framebuffer where it is not
    RENDERER,     // SDL's accelerated renderer, whatever it runs on
    FRAMEBUFFER,  // the window's surface
};
enum class PresentPath { RENDERER, FRAMEBUFFER };

// The choice BBSTRO_PRESENTATION asks for: unset or empty is AUTOMATIC, "renderer",
// "framebuffer". Returns false for any other value (the caller says so and stops).
bool presentationAsked(PresentChoice& choice);

// Chooses the path, before the program has made any window: FRAMEBUFFER and RENDERER as
// asked; AUTOMATIC asks GL, in a hidden window, what renders it, and then restarts SDL's
// video subsystem, so that GL's libraries, threads and memory go with the probe (a
// software rasteriser's stay otherwise: about 60 MB and 30 threads). Returns false, with
// SDL_GetError() saying why, when video could not be restarted.
// `askGl` stands in for asking GL (for the tests: Xvfb has no GPU); it returns GL_RENDERER,
// or nothing when GL cannot be had.
bool choosePresentation(PresentChoice choice, PresentPath& path, std::string (*askGl)() = nullptr);

// The path AUTOMATIC takes where GL_RENDERER is `glRenderer`: the framebuffer on a software
// rasteriser, the renderer on anything else (a GPU, or no GL at all: the renderer is tried
// and the framebuffer taken when it cannot be had).
PresentPath automaticPath(const std::string& glRenderer);

// Opens the presentation in `window` on `path` (the window made without SDL_WINDOW_OPENGL;
// the renderer path makes what it needs). `vsync` asks the renderer to wait for the
// display's retrace. Returns false, with SDL_GetError() saying why, when the path cannot
// be made; the renderer path falls back to SDL's software renderer only when asked for by
// name.
bool openPresentation(SDL_Window* window, PresentPath path, bool vsync);

// The path open now, and in words what it runs on ("framebuffer (x11), GL renderer was
// llvmpipe (LLVM 15.0.6, 256 bits)", "renderer opengl on AMD Radeon ..."), for the user.
PresentPath presentationPath();
const char* presentationDescription();

// Shows `indices` (320x200 colour indices, row-major) through `registers` (the lookup is
// remade when their version changes). Cheap to call every frame.
void presentPicture(const uint8_t* indices, const ColourRegisters& registers = colourRegisters);

// The window was exposed or resized: the next presentPicture redraws all of it, bars too
// (and on the framebuffer path takes the window's new size).
void presentationInvalidated();

// Frees what openPresentation made (not the window).
void closePresentation();
