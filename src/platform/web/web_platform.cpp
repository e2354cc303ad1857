// web_platform.cpp -- the platform for a web page: the show compiled to WebAssembly with
// no I/O of its own. The page's script owns the loop: it calls bbstro_frame() once per
// frame slot, draws the RGBA picture the module converted, and reports keys. The one
// import is the program's end: exitProgram throws in the page's script, which unwinds
// the module like a process ending, and then shows the farewell.
#include <cstring>
#include <string>

#include "board_data.h"
#include "driver/driver.h"
#include "driver/farewell.h"
#include "platform/common/colour_registers.h"
#include "platform/platform.h"
#include "render/shade.h"
#include "text/pages.h"

#ifndef BBSTRO_FRAME_RATE
#define BBSTRO_FRAME_RATE 30
#endif

#define EXPORT(name) extern "C" __attribute__((export_name(#name)))

extern "C" __attribute__((import_module("env"), import_name("exitProgram"))) void pageExit(int status);

namespace {

int waitingKeys;
long framesShown;
std::array<uint32_t, 256> lookup;
uint32_t lookupVersion = ~0u;
alignas(16) std::array<uint32_t, SURFACE_SIZE> rgba;  // R, G, B, A bytes, as ImageData holds them
char console[1024];                                   // what printDollarString wrote, for the page's text screen
int consoleLength;
std::string text;  // the last text asked for by bbstro_text, UTF-8

// Code page 437 bytes 0x80..0xFF and 0x01..0x1F as Unicode, for the board's texts as the
// page's own (searchable, read aloud) text.
constexpr char16_t HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
constexpr char16_t LOW[32] = {0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
                              0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
                              0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

void appendCp437(std::string& out, uint8_t code) {
    const char32_t c = code < 0x20 ? LOW[code] : code < 0x7F ? code : code == 0x7F ? 0x2302 : HIGH[code - 0x80];
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The characters of a line as it is drawn (spaces at either end dropped), or of a text.
std::string lineText(const uint8_t* codes) {
    std::string s;
    for (int k = 0; k < MAX_LINE_CHARS && codes[k]; ++k) appendCp437(s, codes[k]);
    const auto first = s.find_first_not_of(' ');
    return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

void appendPage(std::string& out, TextPage page) {
    for (const TextLine* line : page) {
        const std::string shown = lineText(line + 2);
        if (!shown.empty()) out += shown + "\n";
    }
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
    if (lookupVersion != colourRegisters.version) {
        buildColourLookup(lookup, PixelOrder::RGBA_BYTES);
        lookupVersion = colourRegisters.version;
    }
    indexedToPixels(screen.data(), SURFACE_SIZE, lookup, rgba.data());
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
    text.clear();
    const auto bytes = [](const char* s) { return reinterpret_cast<const uint8_t*>(s); };
    switch (which) {
        case 0:
            text = lineText(bytes(BOARD_DATA.name));
            break;
        case 1:
            text = lineText(bytes(BOARD_DATA.pageB15));
            break;
        case 2:
            appendPage(text, pageA);
            break;
        case 3:
            appendPage(text, pageB);
            break;
        case 4:
            for (const char* c = farewellMessage.data(); *c && *c != '$'; ++c)
                if (*c != '\r') text += *c;
            break;
        default:
            break;
    }
    return text.c_str();
}

// For the page's benchmark: `count` frames of the shader alone over the light positions.
EXPORT(bbstro_bench_shade) void bbstroBenchShade(int count) {
    for (int i = 0; i < count; ++i) {
        const int k = 3 * (i % 120);
        shadeFrame(backBuffer, heightMap, lightTable, lightPath1[k], lightPath2[k]);
    }
}
