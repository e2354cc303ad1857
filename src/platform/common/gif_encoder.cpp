// gif_encoder.cpp -- the animated GIF of the show's frames: a whole first frame, then the
// changed rectangle of each, looping for ever.
#include "platform/common/gif_encoder.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

namespace {

int gifWrite(GifFileType* gif, const GifByteType* bytes, int n) {
    const auto* encoder = static_cast<const GifEncoder*>(gif->UserData);
    return encoder->output(encoder->to, bytes, n);
}

ChangedBox changedBetween(const Surface& before, const Surface& now) {
    ChangedBox c;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        const uint8_t* a = &before[y * SCREEN_WIDTH];
        const uint8_t* b = &now[y * SCREEN_WIDTH];
        if (std::memcmp(a, b, SCREEN_WIDTH) == 0) continue;
        int x0 = 0, x1 = SCREEN_WIDTH;
        while (a[x0] == b[x0]) ++x0;
        while (a[x1 - 1] == b[x1 - 1]) --x1;
        c.left = std::min(c.left, x0);
        c.right = std::max(c.right, x1);
        c.top = std::min(c.top, y);
        c.bottom = y + 1;
    }
    return c;
}

}  // namespace

bool GifEncoder::open(GifOutput writeTo, void* where) {
    output = writeTo;
    to = where;
    gif = EGifOpen(this, gifWrite, &code);
    if (!gif) {
        failedAt = "start";
        return false;
    }
    // Frame delays, transparency and looping are extensions, which only GIF89a has.
    EGifSetGifVersion(gif, true);
    return true;
}

// The first frame is written whole. Every later one is the rectangle that changed, drawn
// over the frame before (disposal "leave in place"), with an index that no changed pixel
// has as its transparent colour; a frame that changed nothing is one transparent pixel,
// so that its delay still counts. Every unchanged pixel is written as that index: long
// runs of one index are what LZW packs best (writing some as their own colour, chosen
// by following giflib's compressor, saved 0.1% for half as much time again).
bool GifEncoder::frame(const Surface& screen, const ColourRegisters& colours) {
    if (written == 0 && !writeHeader(colours)) return false;
    const ChangedBox box = written == 0 ? ChangedBox{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT} : changedRectangle(screen);
    const int transparent = written == 0 ? NO_TRANSPARENT_COLOR : transparentIndex(screen, box);

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = gifDelay(written, frameRate);
    control.TransparentColor = transparent;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR)
        return failed("frame");
    if (!writeRows(screen, box, transparent)) return false;
    previous = screen;
    ++written;
    return true;
}

bool GifEncoder::failed(const char* what) {
    failedAt = what;
    code = gif->Error;
    return false;
}

// The screen's size, the palette (the first frame's registers) and looping for ever.
bool GifEncoder::writeHeader(const ColourRegisters& colours) {
    std::array<uint32_t, 256> lookup;
    buildColourLookup(lookup, PixelOrder::RGBA_BYTES, colours);
    GifColorType map[256];
    for (int i = 0; i < 256; ++i) std::memcpy(&map[i], &lookup[i], 3);  // R, G, B of R, G, B, A
    ColorMapObject* colourMap = GifMakeMapObject(256, map);
    const int ok = EGifPutScreenDesc(gif, SCREEN_WIDTH * scaleX, SCREEN_HEIGHT * scaleY, 8, 0, colourMap);
    GifFreeMapObject(colourMap);
    if (ok == GIF_ERROR) return failed("screen");
    // Loop for ever: the NETSCAPE2.0 application extension, repeat count 0.
    const GifByteType loop[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 3, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif) == GIF_ERROR)
        return failed("loop");
    return true;
}

// What changed since the frame before; one pixel in the corner when nothing did.
ChangedBox GifEncoder::changedRectangle(const Surface& screen) const {
    ChangedBox box = changedBetween(previous, screen);
    if (box.empty()) box = {0, 0, 1, 1};
    // A rectangle past the screen would read past both frames and be drawn off the canvas.
    assert(box.left >= 0 && box.top >= 0 && box.left < box.right && box.top < box.bottom && box.right <= SCREEN_WIDTH &&
           box.bottom <= SCREEN_HEIGHT);
    return box;
}

// The lowest index that no changed pixel of `box` has, or NO_TRANSPARENT_COLOR when every
// index is among them.
int GifEncoder::transparentIndex(const Surface& screen, const ChangedBox& box) const {
    // Counted without a branch a pixel: which pixels changed follows no pattern.
    std::array<int, 257> changedWith{};  // the last: pixels that did not change
    for (int y = box.top; y < box.bottom; ++y) {
        const uint8_t* row = &screen[y * SCREEN_WIDTH];
        const uint8_t* before = &previous[y * SCREEN_WIDTH];
        for (int x = box.left; x < box.right; ++x) ++changedWith[row[x] != before[x] ? row[x] : 256];
    }
    for (int i = 0; i < 256; ++i)
        if (changedWith[i] == 0) return i;
    return NO_TRANSPARENT_COLOR;
}

// The image of `box`, upscaled, its unchanged pixels as `transparent` (when there is one).
bool GifEncoder::writeRows(const Surface& screen, const ChangedBox& box, int transparent) {
    const int sx = scaleX, sy = scaleY;
    const int left = box.left * sx, top = box.top * sy;
    const int width = (box.right - box.left) * sx, height = (box.bottom - box.top) * sy;
    rows.resize(static_cast<size_t>(width) * height);
    const int boxWidth = box.right - box.left;
    const uint8_t clear = static_cast<uint8_t>(transparent == NO_TRANSPARENT_COLOR ? 0 : transparent);
    const bool transparency = transparent != NO_TRANSPARENT_COLOR;
    uint8_t* out = rows.data();
    for (int y = box.top; y < box.bottom; ++y) {
        const uint8_t* row = &screen[y * SCREEN_WIDTH + box.left];
        const uint8_t* before = &previous[y * SCREEN_WIDTH + box.left];
        // At the screen's size the row is built in place; upscaled, in `wide`'s first part.
        uint8_t* line = sx == 1 ? out : wide.data();
        if (transparency)
            for (int x = 0; x < boxWidth; ++x) line[x] = row[x] == before[x] ? clear : row[x];
        else
            std::memcpy(line, row, static_cast<size_t>(boxWidth));
        if (sx > 1)
            for (int x = 0; x < boxWidth; ++x) std::memset(out + x * sx, line[x], static_cast<size_t>(sx));
        for (int k = 1; k < sy; ++k) std::memcpy(out + static_cast<size_t>(k) * width, out, static_cast<size_t>(width));
        out += static_cast<size_t>(width) * sy;
    }
    if (EGifPutImageDesc(gif, left, top, width, height, false, nullptr) == GIF_ERROR) return failed("frame");
    for (int y = 0; y < height; ++y)
        if (EGifPutLine(gif, &rows[static_cast<size_t>(y) * width], width) == GIF_ERROR) return failed("frame");
    return true;
}

bool GifEncoder::close() {
    const int ok = EGifCloseFile(gif, &code);
    gif = nullptr;
    if (ok == GIF_ERROR) failedAt = "finish";
    return ok != GIF_ERROR;
}

void GifEncoder::abandon() {
    if (!gif) return;
    EGifCloseFile(gif, nullptr);
    gif = nullptr;
}

int gifDelay(long i, int frameRate) {
    if (frameRate <= 0) return 2;
    return static_cast<int>(100 * (i + 1) / frameRate - 100 * i / frameRate);
}
