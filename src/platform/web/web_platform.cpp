// web_platform.cpp -- the platform for a web page: the show compiled to WebAssembly with
// no I/O of its own. The page's script owns the loop: it calls bbstro_frame() once per
// frame slot, draws the RGBA picture the module converted, and reports keys. The one
// import is the program's end: exitProgram throws in the page's script, which unwinds
// the module like a process ending, and then shows the farewell.
#include <cstring>

#include "driver/board_in_effect.h"
#include "driver/driver.h"
#include "driver/farewell.h"
#include "platform/common/colour_registers.h"
#include "platform/platform.h"
#include "render/shade.h"
#include "text/cp437.h"
#include "text/pages.h"

#define EXPORT(name) extern "C" __attribute__((export_name(#name)))

extern "C" __attribute__((import_module("env"), import_name("exitProgram"))) void pageExit(int status);

namespace {

int waitingKeys;
long framesShown;
ColourLookup lookup;
alignas(16) std::array<uint32_t, SURFACE_SIZE> rgba;  // R, G, B, A bytes, as ImageData holds them
char console[1024];                                   // what printDollarString wrote, for the page's text screen
int consoleLength;
// The last text asked for by bbstro_text, UTF-8 (a plain buffer: the show's module keeps
// no string library). 31 lines of at most 50 characters, 3 bytes each, fit.
char text[8192];
int textUsed;

void put(char32_t c) {
    char bytes[4];
    const int n = utf8Of(c, bytes);
    if (textUsed + n >= static_cast<int>(sizeof text)) return;
    std::memcpy(text + textUsed, bytes, static_cast<size_t>(n));
    textUsed += n;
}

// The characters of a record's or a value's code page 437 text as drawn (spaces at either
// end dropped), then a line end when `end` is given.
void putLine(const uint8_t* codes, const char* end) {
    int first = 0, last = 0;
    while (last < MAX_LINE_CHARS && codes[last]) ++last;
    while (first < last && codes[first] == ' ') ++first;
    while (last > first && codes[last - 1] == ' ') --last;
    if (first == last) return;
    for (int k = first; k < last; ++k) put(unicodeOfCp437(codes[k]));
    for (; end && *end; ++end) put(static_cast<unsigned char>(*end));
}

}  // namespace

Surface screen;

void setVideoMode(uint8_t mode) {
    if (mode == MODE_GRAPHICS_320X200) screen.fill(0);
    consoleLength = 0;
}

void loadPalette(const uint8_t* levels768) { storePalette(levels768); }

void setPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    storePaletteEntry(index, red, green, blue);
}

void showScreen() {
    refreshColourLookup(lookup, PixelOrder::RGBA_BYTES);
    indexedToPixels(screen.data(), SURFACE_SIZE, lookup.pixel, rgba.data());
    ++framesShown;
}

bool keyWaiting() { return waitingKeys > 0; }

void readKey() {
    if (waitingKeys > 0) --waitingKeys;
}

void printDollarString(const char* text) {
    const char* end = std::strchr(text, '$');
    const int n = static_cast<int>(end ? end - text : static_cast<long>(std::strlen(text)));
    const int room = static_cast<int>(sizeof console) - consoleLength;
    const int take = n < room ? n : room;
    std::memcpy(console + consoleLength, text, static_cast<size_t>(take));
    consoleLength += take;
}

void exitProgram(int status) {
    pageExit(status);
    __builtin_trap();  // not reached: the page's exitProgram does not return
}

// ---- what the page calls ---------------------------------------------------------------

EXPORT(bbstro_start) void bbstroStart() { startShow(); }

// One frame: shade, page, present, key test. Ends in exitProgram when a key was waiting.
EXPORT(bbstro_frame) void bbstroFrame() {
    renderFrame();
    if (keyEndsShow()) endShow();
}

EXPORT(bbstro_key) void bbstroKey() { ++waitingKeys; }
EXPORT(bbstro_frames_shown) long bbstroFramesShown() { return framesShown; }
EXPORT(bbstro_rgba) const uint32_t* bbstroRgba() { return rgba.data(); }
EXPORT(bbstro_console) const char* bbstroConsole() { return console; }
EXPORT(bbstro_console_length) int bbstroConsoleLength() { return consoleLength; }
EXPORT(bbstro_frame_rate) int bbstroFrameRate() { return BBSTRO_FRAME_RATE; }

// The board's texts in UTF-8, for the page's own text (what screen readers and search
// engines read), its title and description: 0 the name, 1 the second page's slogan, 2 the
// first page's lines, 3 the second page's, 4 the farewell's; lines end in "\n". Valid
// until the next call.
EXPORT(bbstro_text) const char* bbstroText(int which) {
    textUsed = 0;
    const BoardData& board = boardInEffect();
    const auto bytes = [](const char* s) { return reinterpret_cast<const uint8_t*>(s); };
    switch (which) {
        case 0:
            putLine(bytes(board.name), nullptr);
            break;
        case 1:
            putLine(bytes(board.pageB15), nullptr);
            break;
        case 2:
        case 3:
            for (const TextLine* line : which == 2 ? pageA : pageB) putLine(line + 2, "\n");
            break;
        case 4:
            for (const char* c = farewellMessage.data(); *c && *c != '$'; ++c)
                if (*c != '\r') put(static_cast<unsigned char>(*c));
            break;
        default:
            break;
    }
    text[textUsed] = 0;
    return text;
}

// For the page's benchmark: `count` frames of the shader alone over the light positions.
EXPORT(bbstro_bench_shade) void bbstroBenchShade(int count) {
    for (int i = 0; i < count; ++i) {
        const int k = 3 * (i % 120);
        shadeFrame(backBuffer, heightMap, lightTable, lightPath1[k], lightPath2[k]);
    }
}

// The 8x8 font the pages are drawn with, for the page's farewell on a phone (2,048 bytes,
// as romFont8x8 gives them).
EXPORT(bbstro_font) const uint8_t* bbstroFont() { return romFont8x8(); }

// ---- what the editor's preview calls ------------------------------------------------------

namespace {
int heldPage;  // 0: the pages alternate; 1: the first page only; 2: the second only
}

// Which page the frames from the next one on draw: 0 both in turn, as the show does; 1 the
// first, 2 the second (the lights move on either way).
EXPORT(bbstro_hold_page) void bbstroHoldPage(int page) { heldPage = page; }

// One frame of the preview: as bbstro_frame, with the page held.
EXPORT(bbstro_preview_frame) void bbstroPreviewFrame() {
    if (heldPage != 0) {
        const auto next = static_cast<uint8_t>(show.frameCounter + 1);
        const auto page = static_cast<uint8_t>(heldPage == 2 ? PAGE_B_BIT : 0);
        show.frameCounter = static_cast<uint8_t>(((next & ~PAGE_B_BIT) | page) - 1);
    }
    bbstroFrame();
}

// Draws the show's frame `number` (from 1) exactly as the show draws it, and goes on from
// there: the still preview, redrawn after every change.
EXPORT(bbstro_show_frame) void bbstroShowFrame(long number) {
    show.frameCounter = static_cast<uint8_t>((number - 1) & 0xFF);
    show.pathIndex = static_cast<int>(((number - 1) * PATH_STEP) % LIGHT_PATH_LENGTH);
    framesShown = number - 1;
    bbstroFrame();
}
