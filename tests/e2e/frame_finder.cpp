// frame_finder.cpp -- tells which frame of the show a screenshot holds.
//
//   bbstro-frame-finder [--black-bars] SHOT.ppm
//                                  prints the frame number n (1..1920) whose 320x200
//                                  picture the screenshot shows exactly, scaled to 4:3
//                                  and centred as the window draws it; exit 0. Otherwise
//                                  prints the closest frame and how many pixels differ;
//                                  exit 1. With --black-bars every pixel around the
//                                  picture must be black too (one that is not counts).
//   bbstro-frame-finder --at X Y --tolerance T SHOT.ppm
//                                  the same for a picture drawn unscaled with its top-left
//                                  pixel at (X, Y), each channel within T levels (a
//                                  terminal's sixel picture: its colours are percentages).
//   bbstro-frame-finder --farewell prints the farewell bytes the show ends with.
//   bbstro-frame-finder --text-screen SHOT.ppm
//                                  exit 0 when the screenshot shows exactly the 80x25
//                                  text screen holding the farewell (light grey 8x8
//                                  glyphs on black, 640x200 scaled to 4:3 and centred,
//                                  black bars); otherwise prints how many of its 640x200
//                                  pixels, and of the bars, differ, and exits 1.
//   bbstro-frame-finder --faults-screen FILE SHOT.ppm
//                                  the same for the text screen holding board file FILE's
//                                  faults, as a program shows them where nobody reads
//                                  its standard error.
//   bbstro-frame-finder --page-lines
//                                  prints every line of both pages that is not blank, one
//                                  a line: the page (a or b), the row y it is drawn at,
//                                  the column x of its first character that is not a space,
//                                  and its code page 437 bytes without the spaces at
//                                  either end, in hexadecimal.
//   bbstro-frame-finder --board FILE ...
//                                  any of the above for the show of that board file.
//
// The frames are computed in-process with the plain yardstick routines, and their
// colours from the palette's 6-bit levels by bit replication, as the window shows them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "../reference/reference_show.h"
#include "driver/driver.h"
#include "driver/farewell.h"
#include "platform/platform.h"
#include "platform/start/board_start.h"
#include "platform/start/faults_screen.h"
#include "tables/height_map.h"
#include "tables/light_paths.h"
#include "tables/light_table.h"
#include "tables/palette.h"
#include "text/glyphs.h"
#include "text/pages.h"

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

bool readPpm(const char* path, Image& img) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> img.width >> img.height >> maxValue;
    if (!in || magic != "P6" || maxValue != 255) return false;
    in.get();
    img.rgb.resize(static_cast<size_t>(img.width) * img.height * 3);
    in.read(reinterpret_cast<char*>(img.rgb.data()), static_cast<std::streamsize>(img.rgb.size()));
    return static_cast<bool>(in);
}

// The text screen as a console shows `text` (the farewell, or a bad board's faults): rows
// down on LF, back to the first column on CR, each other byte its glyph; light grey (level
// 42 of 63) on black.
int textScreenDifferences(const Image& shot, const char* text, bool dollarEnds) {
    std::vector<uint32_t> expected(640 * 200, 0);
    const uint8_t* font = romFont8x8();
    int row = 0, column = 0;
    for (const char* p = text; *p && !(dollarEnds && *p == '$'); ++p) {
        const auto byte = static_cast<uint8_t>(*p);
        if (byte == '\n') {
            ++row;
        } else if (byte == '\r') {
            column = 0;
        } else {
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    if (font[byte * 8 + y] & (0x80 >> x)) expected[(row * 8 + y) * 640 + column * 8 + x] = 0xAAAAAA;
            ++column;
        }
    }
    const double scale = std::min(shot.width / 320.0, shot.height / 240.0);
    const int viewW = static_cast<int>(320 * scale), viewH = static_cast<int>(240 * scale);
    const int ox = (shot.width - viewW) / 2, oy = (shot.height - viewH) / 2;
    const auto at = [&shot](int x, int y) {
        const uint8_t* p = &shot.rgb[(static_cast<size_t>(y) * shot.width + x) * 3];
        return static_cast<uint32_t>((p[0] << 16) | (p[1] << 8) | p[2]);
    };
    int wrong = 0, barsLit = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x)
            wrong += at(ox + static_cast<int>((x + 0.5) * viewW / 640),
                        oy + static_cast<int>((y + 0.5) * viewH / 200)) != expected[y * 640 + x];
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if ((x < ox - 1 || x > ox + viewW || y < oy - 1 || y > oy + viewH) && at(x, y) != 0) ++barsLit;
    std::printf("%d %d\n", wrong, barsLit);
    return wrong + barsLit;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--board") {
        if (!startBoard(argv[2])) return 2;
        argv[2] = argv[0];
        argv += 2, argc -= 2;
    }
    if (argc == 3 && std::string(argv[1]) == "--text-screen") {
        Image shot;
        if (!readPpm(argv[2], shot)) {
            std::fprintf(stderr, "bbstro-frame-finder: %s is not a binary 8-bit PPM\n", argv[2]);
            return 2;
        }
        return textScreenDifferences(shot, farewellMessage.data(), true) == 0 ? 0 : 1;
    }
    if (argc == 4 && std::string(argv[1]) == "--faults-screen") {
        Image shot;
        if (!readPpm(argv[3], shot)) {
            std::fprintf(stderr, "bbstro-frame-finder: %s is not a binary 8-bit PPM\n", argv[3]);
            return 2;
        }
        const std::string text = faultsScreenText(readBoardOfRun(argv[2]).faults, KEY_CLOSES_FAULTS_SCREEN);
        return textScreenDifferences(shot, text.c_str(), false) == 0 ? 0 : 1;
    }
    if (argc == 2 && std::string(argv[1]) == "--farewell") {
        const char* text = farewellMessage.data();
        const std::size_t length = std::strcspn(text, "$");
        return std::fwrite(text, 1, length, stdout) == length && std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc == 2 && std::string(argv[1]) == "--page-lines") {
        for (const auto& [name, page] : {std::pair{"a", &pageA}, {"b", &pageB}})
            for (const TextLine* line : *page) {
                std::string text;
                for (int k = 0; k < MAX_LINE_CHARS && line[2 + k]; ++k) text += static_cast<char>(line[2 + k]);
                const auto first = text.find_first_not_of(' ');
                if (first == std::string::npos) continue;
                text = text.substr(first, text.find_last_not_of(' ') - first + 1);
                std::printf("%s %d %d ", name, line[1], 2 * line[0] + GLYPH_SIZE * static_cast<int>(first));
                for (const char c : text) std::printf("%02x", static_cast<unsigned char>(c));
                std::printf("\n");
            }
        return 0;
    }
    Image shot;
    bool unscaled = false;
    int atX = 0, atY = 0, tolerance = 0;
    const auto number = [](const char* text, int& value) {
        char* end = nullptr;
        const long v = std::strtol(text, &end, 10);
        value = static_cast<int>(v);
        return *text && !*end && v >= 0 && v <= 100000;
    };
    if (argc == 7 && std::string(argv[1]) == "--at" && std::string(argv[4]) == "--tolerance")
        unscaled = number(argv[2], atX) && number(argv[3], atY) && number(argv[5], tolerance);
    const bool blackBars = argc == 3 && std::string(argv[1]) == "--black-bars";
    if ((argc != 2 && !unscaled && !blackBars) || !readPpm(argv[argc - 1], shot) ||
        (unscaled && (atX < 0 || atY < 0 || atX + 320 > shot.width || atY + 200 > shot.height))) {
        std::fprintf(stderr,
                     "usage: bbstro-frame-finder [--black-bars | --at X Y --tolerance T] SHOT.ppm (binary PPM, 8 bits, "
                     "holding the picture) | --farewell, after --board FILE for a board file's show\n");
        return 2;
    }
    // The picture as drawn: 320x240 logical units (4:3), scaled to fit and centred; or
    // 320x200 pixels at (X, Y).
    const double scale = std::min(shot.width / 320.0, shot.height / 240.0);
    const int viewW = static_cast<int>(320 * scale), viewH = static_cast<int>(240 * scale);
    const int ox = (shot.width - viewW) / 2, oy = (shot.height - viewH) / 2;
    std::vector<uint32_t> seen(SURFACE_SIZE);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const int sx = unscaled ? atX + x : ox + static_cast<int>((x + 0.5) * viewW / 320);
            const int sy = unscaled ? atY + y : oy + static_cast<int>((y + 0.5) * viewH / 200);
            const uint8_t* p = &shot.rgb[(static_cast<size_t>(sy) * shot.width + sx) * 3];
            seen[y * 320 + x] = (p[0] << 16) | (p[1] << 8) | p[2];
        }
    const auto differs = [tolerance](uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > tolerance)
                return true;
        return false;
    };

    // The bars are black: every pixel outside the picture (but for the one-pixel seam
    // where rounding may place the picture's edge) is 0, 0, 0.
    int barsLit = 0;
    for (int y = 0; y < shot.height && blackBars; ++y)
        for (int x = 0; x < shot.width; ++x) {
            if (x >= ox - 1 && x <= ox + viewW && y >= oy - 1 && y <= oy + viewH) continue;
            const uint8_t* p = &shot.rgb[(static_cast<size_t>(y) * shot.width + x) * 3];
            barsLit += (p[0] | p[1] | p[2]) != 0;
        }
    uint32_t colour[256];
    for (int i = 0; i < 256; ++i) {
        int r = basePalette[3 * i], g = basePalette[3 * i + 1], b = basePalette[3 * i + 2];
        if (i == 254) r = g = b = 16;
        if (i == 255) r = g = b = 63;
        auto x = [](int v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
        colour[i] = (x(r) << 16) | (x(g) << 8) | x(b);
    }
    buildGlyphTable(glyphTable);
    buildHeightMap(heightMap);
    buildLightTable(lightTable);
    buildLightPaths(lightPath1, lightPath2);
    Surface frame, work;
    long best = 0;
    int bestDiff = SURFACE_SIZE + 1;
    for (long n = 1; n <= 1920; ++n) {  // lights repeat every 120 frames, pages every 128
        reference::screenOfFrame(frame, work, n);
        int diff = 0;
        for (int p = 0; p < SURFACE_SIZE && diff < bestDiff; ++p) diff += differs(colour[frame[p]], seen[p]);
        if (diff < bestDiff) {
            bestDiff = diff;
            best = n;
        }
        if (diff == 0) break;
    }
    std::printf("%ld %d\n", best, bestDiff + barsLit);
    if (barsLit) std::printf("%d pixels of the black bars are not black\n", barsLit);
    return bestDiff + barsLit == 0 ? 0 : 1;
}
