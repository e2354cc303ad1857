// export_yardstick.cpp -- the earlier writers of bbstro-record, for the export benchmarks.
#include "export_yardstick.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "platform/common/gif_encoder.h"
#include "platform/record/writers.h"

namespace {

// Writes indexed 8-bit frames as an animated GIF through giflib and as single PNGs through libpng,
// with the palette for both taken from the first three bytes of each RGBA lookup entry. The first
// frame() on a YardstickGif writes the header, the one palette of the whole animation and the loop
// block; each call then adds a delay and a full picture, and finish() ends the stream. The caller
// opens and closes the FILE in both cases.
std::array<png_color, 256> coloursOf(const ColourRegisters& registers) {
    std::array<uint32_t, 256> lookup;
    buildColourLookup(lookup, PixelOrder::RGBA_BYTES, registers);
    std::array<png_color, 256> c;
    for (int i = 0; i < 256; ++i) std::memcpy(&c[i], &lookup[i], 3);
    return c;
}

// The byte count goes back to giflib, which takes a short one as a failed write.
int gifWrite(GifFileType* gif, const GifByteType* bytes, int n) {
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(n), static_cast<FILE*>(gif->UserData)));
}

}  // namespace

YardstickGif::YardstickGif(FILE* file) {
    int code = 0;
    gif = EGifOpen(file, gifWrite, &code);
}

YardstickGif::~YardstickGif() {
    if (gif) EGifCloseFile(gif, nullptr);
}

bool YardstickGif::frame(const Surface& screen, const ColourRegisters& colours) {
    if (!gif) return false;
    if (written == 0) {
        GifColorType map[256];
        const auto c = coloursOf(colours);
        for (int i = 0; i < 256; ++i) map[i] = {c[i].red, c[i].green, c[i].blue};
        ColorMapObject* colourMap = GifMakeMapObject(256, map);
        const int ok = EGifPutScreenDesc(gif, SCREEN_WIDTH, SCREEN_HEIGHT, 8, 0, colourMap);
        GifFreeMapObject(colourMap);
        // Sub-block 1, then the repeat count as two bytes, low byte first; 0 means loop for ever.
        const GifByteType loop[3] = {1, 0, 0};
        if (ok == GIF_ERROR || EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
            EGifPutExtensionBlock(gif, 3, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif) == GIF_ERROR)
            return false;
    }
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = gifDelay(written, 30);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR ||
        EGifPutImageDesc(gif, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, false, nullptr) == GIF_ERROR)
        return false;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        if (EGifPutLine(gif, const_cast<GifPixelType*>(&screen[y * SCREEN_WIDTH]), SCREEN_WIDTH) == GIF_ERROR)
            return false;
    // Counted only after every row is taken; while it is 0 the next call writes the header.
    ++written;
    return true;
}

bool YardstickGif::finish() {
    const int ok = EGifCloseFile(gif, nullptr);
    // Cleared whatever the result, so the destructor does not close it again and a later frame()
    // returns false.
    gif = nullptr;
    return ok != GIF_ERROR;
}

bool yardstickPng(FILE* file, const Surface& screen, const ColourRegisters& colours) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, where setjmp then returns non-zero; both
    // structs are freed and the caller gets false.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, SCREEN_WIDTH, SCREEN_HEIGHT, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const auto c = coloursOf(colours);
    png_set_PLTE(png, info, c.data(), 256);
    png_write_info(png, info);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) png_write_row(png, &screen[y * SCREEN_WIDTH]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
