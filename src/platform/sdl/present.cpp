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

SDL_Window* window;
PresentChoice asked = PresentChoice::AUTOMATIC;
std::string rendering;  // what renders GL here, in words, when it was asked
PresentPath path;
std::string description;
ColourLookup lookup;

// The renderer path.
SDL_Renderer* renderer;
SDL_Texture* texture;

// The framebuffer path.
SDL_Surface* surface;
ScaleMap scaleMap;
int mappedWidth = -1, mappedHeight = -1;  // the window size scaleMap was made for
bool redrawAll;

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

bool isSoftwareRasteriser(const std::string& glRenderer) {
    for (const char* name : SOFTWARE_RASTERISERS)
        if (glRenderer.find(name) != std::string::npos) return true;
    return false;
}

bool openRenderer(bool vsync, bool forced, const std::string& gl) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
    if (!renderer && forced) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) return false;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || ((info.flags & SDL_RENDERER_SOFTWARE) && !forced)) {
        SDL_DestroyRenderer(renderer);  // SDL's software renderer is the framebuffer, done worse
        renderer = nullptr;
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");                   // nearest: sharp pixels
    SDL_RenderSetLogicalSize(renderer, SCREEN_WIDTH, DISPLAY_HEIGHT);  // 4:3, centred, black bars
    texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, SCREEN_WIDTH, SCREEN_HEIGHT);
    if (!texture) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        return false;
    }
    path = PresentPath::RENDERER;
    description = std::string("the renderer (") + info.name + (gl.empty() ? "" : ", " + gl) + ")";
    return true;
}

bool openFramebuffer(const std::string& gl) {
    // The system's own framebuffer (XShm under X11, a DIB section on Windows), not SDL's
    // emulation of one through a GL texture.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    surface = SDL_GetWindowSurface(window);
    if (!surface) return false;
    path = PresentPath::FRAMEBUFFER;
    mappedWidth = mappedHeight = -1;
    redrawAll = true;
    description = std::string("the framebuffer (") + SDL_GetCurrentVideoDriver() + (gl.empty() ? "" : ", " + gl) + ")";
    return true;
}

void presentThroughRenderer(const uint8_t* indices) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            indexedToPixels(indices + y * SCREEN_WIDTH, SCREEN_WIDTH, lookup.pixel,
                            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<long>(y) * pitch));
        SDL_UnlockTexture(texture);
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);  // a presented back buffer's contents are undefined: bars every frame
    const SDL_Rect picture = {0, 0, SCREEN_WIDTH, DISPLAY_HEIGHT};
    SDL_RenderCopy(renderer, texture, nullptr, &picture);
    SDL_RenderPresent(renderer);
}

void presentThroughFramebuffer(const uint8_t* indices, const ColourRegisters& registers) {
    if (redrawAll) {
        SDL_Surface* now = SDL_GetWindowSurface(window);  // remade by SDL after a resize
        if (!now) return;
        if (now != surface) {  // a new surface: its pixel format may be another, its bars are not drawn
            lookup.made = false;
            mappedWidth = -1;
        }
        surface = now;
        if (surface->w != mappedWidth || surface->h != mappedHeight) {
            mappedWidth = surface->w;
            mappedHeight = surface->h;
            makeScaleMap(scaleMap, surface->w, surface->h);
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));  // the bars, once a size
        }
    }
    // In the surface's own pixel format.
    const SDL_PixelFormat* format = surface->format;
    refreshColourLookup(lookup, format->format, registers,
                        [format](uint8_t r, uint8_t g, uint8_t b) { return SDL_MapRGB(format, r, g, b); });
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    uint8_t* pixels = static_cast<uint8_t*>(surface->pixels);
    switch (surface->format->BytesPerPixel) {
        case 4:
            scalePicture<4>(indices, lookup.pixel, scaleMap, pixels, surface->pitch);
            break;
        case 3:
            scalePicture<3>(indices, lookup.pixel, scaleMap, pixels, surface->pitch);
            break;
        case 2:
            scalePicture<2>(indices, lookup.pixel, scaleMap, pixels, surface->pitch);
            break;
        default:
            scalePicture<1>(indices, lookup.pixel, scaleMap, pixels, surface->pitch);
            break;
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (redrawAll) {
        SDL_UpdateWindowSurface(window);
        redrawAll = false;
    } else {
        const SDL_Rect picture = {scaleMap.rect.x, scaleMap.rect.y, scaleMap.rect.w, scaleMap.rect.h};
        SDL_UpdateWindowSurfaceRects(window, &picture, 1);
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

bool choosePresentation(PresentChoice choice, PresentPath& chosen) {
    asked = choice;
    rendering.clear();
    if (choice != PresentChoice::AUTOMATIC) {
        chosen = choice == PresentChoice::RENDERER ? PresentPath::RENDERER : PresentPath::FRAMEBUFFER;
        return true;
    }
    // An X server with no direct rendering has only software GL to give; GL need not be
    // loaded to know that.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0 && directRenderingOffered() == DirectRendering::NO) {
        rendering = "no GPU: the X server offers no direct rendering";
        chosen = PresentPath::FRAMEBUFFER;
        return true;
    }
    rendering = glRendererName();
    rendering = rendering.empty() ? "GL could not be had" : "GL renders with " + rendering;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    chosen = isSoftwareRasteriser(rendering) ? PresentPath::FRAMEBUFFER : PresentPath::RENDERER;
    return true;
}

bool openPresentation(SDL_Window* target, PresentPath chosen, bool vsync) {
    closePresentation();
    window = target;
    lookup.made = false;
    const bool forced = asked == PresentChoice::RENDERER;
    if (chosen == PresentPath::RENDERER && openRenderer(vsync, forced, rendering)) return true;
    // Automatic: no accelerated renderer after all (or only SDL's software one).
    if (chosen == PresentPath::RENDERER && forced) return false;
    return openFramebuffer(rendering);
}

PresentPath presentationPath() { return path; }

const char* presentationDescription() { return description.c_str(); }

void presentPicture(const uint8_t* indices, const ColourRegisters& registers) {
    if (!window) return;
    if (path == PresentPath::RENDERER) {
        refreshColourLookup(lookup, PixelOrder::ARGB8888, registers);
        presentThroughRenderer(indices);
    } else {
        presentThroughFramebuffer(indices, registers);
    }
}

void presentationInvalidated() { redrawAll = true; }

void closePresentation() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    texture = nullptr;
    renderer = nullptr;
    surface = nullptr;  // the window's own; it goes with the window
    window = nullptr;
}
