// present.cpp -- the renderer and framebuffer paths of the window's picture, and the
// choice between them by what renders GL on this display.
#include "platform/sdl/present.h"

#include <SDL_opengl.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sdl/scale.h"
#include "platform/sdl/window_system.h"
#include "types.h"

namespace {

// The VGA's 320x200 filled a 4:3 tube: the renderer's logical size.
constexpr int DISPLAY_HEIGHT = 240;

// GL_RENDERER strings of rasterisers that run on the processor: Mesa's llvmpipe, softpipe
// and swrast, Apple's and Google's software renderers, Windows' GDI GL and WARP.
constexpr const char* SOFTWARE_RASTERISERS[] = {
    "llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SwiftShader", "GDI Generic", "Microsoft Basic Render"};

// The presentation's whole state: what choosePresentation decided, and what
// openPresentation made of it, until closePresentation.
struct Presentation {
    PresentChoice choice = PresentChoice::AUTOMATIC;  // as asked: RENDERER alone has no fallback
    std::string glRendering;                          // what renders GL here, in words, when it was asked
    SDL_Window* window = nullptr;
    PresentPath path = PresentPath::FRAMEBUFFER;
    std::string description;
    ColourLookup lookup;
    // The renderer path.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_Texture* wideTexture = nullptr;  // the text screen's, made when first shown
    // The framebuffer path.
    SDL_Surface* surface = nullptr;
    ScaleMap scaleMap;
    int mappedWidth = -1, mappedHeight = -1;  // the window size scaleMap was made for
    bool redrawAll = false;                   // the next picture redraws all of the window, bars too
};
Presentation current;

// What renders GL here, asked of a context in a hidden window of our own (so the show's
// window never becomes a GL window, and GL's libraries go again with the probe); empty
// when GL cannot be had.
std::string glRendererName() {
    SDL_Window* probe = SDL_CreateWindow("bbstro-probe", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (!probe) return {};
    std::string name;
    if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
        using GetString = const GLubyte*(APIENTRY*)(GLenum);
        const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        const GLubyte* text = getString ? getString(GL_RENDERER) : nullptr;
        if (text) name = reinterpret_cast<const char*>(text);
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(probe);
    return name;
}

// GL's renderer, as the one-line account of the chosen presentation names it.
std::string glWords() { return current.glRendering.empty() ? "" : ", " + current.glRendering; }

// The renderer path; asked for by name (not chosen automatically), SDL's software renderer
// will do too.
bool openRenderer(bool vsync) {
    const bool forced = current.choice == PresentChoice::RENDERER;
    current.renderer =
        SDL_CreateRenderer(current.window, -1, SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
    if (!current.renderer && forced) current.renderer = SDL_CreateRenderer(current.window, -1, SDL_RENDERER_SOFTWARE);
    if (!current.renderer) return false;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(current.renderer, &info) != 0 || ((info.flags & SDL_RENDERER_SOFTWARE) && !forced)) {
        SDL_DestroyRenderer(current.renderer);  // SDL's software renderer is the framebuffer, done worse
        current.renderer = nullptr;
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");                           // nearest: sharp pixels
    SDL_RenderSetLogicalSize(current.renderer, SCREEN_WIDTH, DISPLAY_HEIGHT);  // 4:3, centred, black bars
    current.texture = SDL_CreateTexture(current.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        SCREEN_WIDTH, SCREEN_HEIGHT);
    if (!current.texture) {
        SDL_DestroyRenderer(current.renderer);
        current.renderer = nullptr;
        return false;
    }
    current.path = PresentPath::RENDERER;
    current.description = std::string("the renderer (") + info.name + glWords() + ")";
    return true;
}

bool openFramebuffer() {
    // The system's own framebuffer (XShm under X11, a DIB section on Windows), not SDL's
    // emulation of one through a GL texture.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    current.surface = SDL_GetWindowSurface(current.window);
    if (!current.surface) return false;
    current.path = PresentPath::FRAMEBUFFER;
    current.mappedWidth = current.mappedHeight = -1;
    current.redrawAll = true;
    current.description = std::string("the framebuffer (") + SDL_GetCurrentVideoDriver() + glWords() + ")";
    return true;
}

void presentThroughRenderer(const uint8_t* indices, int width) {
    if (width != SCREEN_WIDTH && !current.wideTexture)
        current.wideTexture = SDL_CreateTexture(current.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                                width, SCREEN_HEIGHT);
    SDL_Texture* target = width == SCREEN_WIDTH ? current.texture : current.wideTexture;
    if (!target) return;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(target, nullptr, &pixels, &pitch) == 0) {
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            indexedToPixels(indices + y * width, width, current.lookup.pixel,
                            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<long>(y) * pitch));
        SDL_UnlockTexture(target);
    }
    SDL_SetRenderDrawColor(current.renderer, 0, 0, 0, 255);
    SDL_RenderClear(current.renderer);  // a presented back buffer's contents are undefined: bars every frame
    const SDL_Rect picture = {0, 0, SCREEN_WIDTH, DISPLAY_HEIGHT};
    SDL_RenderCopy(current.renderer, target, nullptr, &picture);
    SDL_RenderPresent(current.renderer);
}

void presentThroughFramebuffer(const uint8_t* indices, const ColourRegisters& registers, int width) {
    if (width != current.scaleMap.sourceWidth) current.redrawAll = true;
    if (current.redrawAll) {
        SDL_Surface* now = SDL_GetWindowSurface(current.window);  // remade by SDL after a resize
        if (!now) return;
        if (now != current.surface) current.lookup.made = false;  // a new surface: its pixel format may be another
        current.surface = now;
        if (current.surface->w != current.mappedWidth || current.surface->h != current.mappedHeight ||
            width != current.scaleMap.sourceWidth) {
            current.mappedWidth = current.surface->w;
            current.mappedHeight = current.surface->h;
            makeScaleMap(current.scaleMap, current.surface->w, current.surface->h, width);
        }
        // The bars, at every full redraw: a surface SDL made anew may have the size and even
        // the address of the one before, and hold anything.
        SDL_FillRect(current.surface, nullptr, SDL_MapRGB(current.surface->format, 0, 0, 0));
    }
    // In the surface's own pixel format.
    const SDL_PixelFormat* format = current.surface->format;
    refreshColourLookup(current.lookup, format->format, registers,
                        [format](uint8_t r, uint8_t g, uint8_t b) { return SDL_MapRGB(format, r, g, b); });
    if (SDL_MUSTLOCK(current.surface) && SDL_LockSurface(current.surface) != 0) return;
    uint8_t* pixels = static_cast<uint8_t*>(current.surface->pixels);
    switch (current.surface->format->BytesPerPixel) {
        case 4:
            scalePicture<4>(indices, current.lookup.pixel, current.scaleMap, pixels, current.surface->pitch);
            break;
        case 3:
            scalePicture<3>(indices, current.lookup.pixel, current.scaleMap, pixels, current.surface->pitch);
            break;
        case 2:
            scalePicture<2>(indices, current.lookup.pixel, current.scaleMap, pixels, current.surface->pitch);
            break;
        default:
            scalePicture<1>(indices, current.lookup.pixel, current.scaleMap, pixels, current.surface->pitch);
            break;
    }
    if (SDL_MUSTLOCK(current.surface)) SDL_UnlockSurface(current.surface);
    if (current.redrawAll) {
        SDL_UpdateWindowSurface(current.window);
        current.redrawAll = false;
    } else {
        const SDL_Rect picture = {current.scaleMap.rect.x, current.scaleMap.rect.y, current.scaleMap.rect.w,
                                  current.scaleMap.rect.h};
        SDL_UpdateWindowSurfaceRects(current.window, &picture, 1);
    }
}

}  // namespace

bool presentationAsked(PresentChoice& choice) {
    const char* asked = std::getenv("BBSTRO_PRESENTATION");
    if (!asked || !*asked || !std::strcmp(asked, "auto")) {
        choice = PresentChoice::AUTOMATIC;
    } else if (!std::strcmp(asked, "renderer")) {
        choice = PresentChoice::RENDERER;
    } else if (!std::strcmp(asked, "framebuffer")) {
        choice = PresentChoice::FRAMEBUFFER;
    } else {
        return false;
    }
    return true;
}

PresentPath automaticPath(const std::string& glRenderer) {
    for (const char* name : SOFTWARE_RASTERISERS)
        if (glRenderer.find(name) != std::string::npos) return PresentPath::FRAMEBUFFER;
    return PresentPath::RENDERER;
}

bool choosePresentation(PresentChoice choice, PresentPath& chosen, std::string (*askGl)()) {
    current.choice = choice;
    current.glRendering.clear();
    if (choice != PresentChoice::AUTOMATIC) {
        chosen = choice == PresentChoice::RENDERER ? PresentPath::RENDERER : PresentPath::FRAMEBUFFER;
        return true;
    }
    // An X server with no direct rendering has only software GL to give; GL need not be
    // loaded to know that.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0 && directRenderingOffered() == DirectRendering::NO) {
        current.glRendering = "no GPU: the X server offers no direct rendering";
        chosen = PresentPath::FRAMEBUFFER;
        return true;
    }
    const std::string gl = askGl ? askGl() : glRendererName();
    current.glRendering = gl.empty() ? "GL could not be had" : "GL renders with " + gl;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    chosen = automaticPath(gl);
    return true;
}

bool openPresentation(SDL_Window* target, PresentPath chosen, bool vsync) {
    closePresentation();
    current.window = target;
    current.lookup.made = false;
    if (chosen == PresentPath::RENDERER && openRenderer(vsync)) return true;
    // Automatic: no accelerated renderer after all (or only SDL's software one).
    if (chosen == PresentPath::RENDERER && current.choice == PresentChoice::RENDERER) return false;
    return openFramebuffer();
}

PresentPath presentationPath() { return current.path; }

const char* presentationDescription() { return current.description.c_str(); }

void presentPicture(const uint8_t* indices, const ColourRegisters& registers, int width) {
    if (!current.window || (width != SCREEN_WIDTH && width != MAX_PICTURE_WIDTH)) return;
    if (current.path == PresentPath::RENDERER) {
        refreshColourLookup(current.lookup, PixelOrder::ARGB8888, registers);
        presentThroughRenderer(indices, width);
    } else {
        presentThroughFramebuffer(indices, registers, width);
    }
}

void presentationInvalidated() { current.redrawAll = true; }

void closePresentation() {
    if (current.texture) SDL_DestroyTexture(current.texture);
    if (current.wideTexture) SDL_DestroyTexture(current.wideTexture);
    if (current.renderer) SDL_DestroyRenderer(current.renderer);
    current.texture = nullptr;
    current.wideTexture = nullptr;
    current.renderer = nullptr;
    current.surface = nullptr;  // the window's own; it goes with the window
    current.window = nullptr;
}
