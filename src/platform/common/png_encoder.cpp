// png_encoder.cpp -- the indexed PNG of a frame, on libpng.
#include "platform/common/png_encoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Sink {
    PngOutput output;
    void* to;
    char* message;
};

void pngError(png_structp png, png_const_charp text) {
    std::snprintf(static_cast<Sink*>(png_get_error_ptr(png))->message, 256, "%s", text);
    png_longjmp(png, 1);
}

void pngWrite(png_structp png, png_bytep bytes, png_size_t n) {
    const auto* sink = static_cast<const Sink*>(png_get_io_ptr(png));
    if (!sink->output(sink->to, bytes, n)) png_error(png, "Write Error");  // as libpng's own writer says it
}

// The caller flushes its own output (libpng's default would take the sink for a FILE).
void pngFlush(png_structp) {}

// Only plain data lives in this frame, since libpng leaves by longjmp; `wide` is the caller's.
bool encode(Sink* sink, const Surface& screen, const ColourRegisters& colours, int scaleX, int scaleY,
            std::vector<uint8_t>& wide) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, pngError, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
#ifdef PNG_SETJMP_SUPPORTED
    if (!info || setjmp(png_jmpbuf(png))) {
#else
    // A libpng built without setjmp (the web editor's, where longjmp would need JavaScript):
    // its errors end the program; none is expected writing into memory.
    if (!info) {
#endif
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, pngWrite, pngFlush);
    const int width = SCREEN_WIDTH * scaleX, height = SCREEN_HEIGHT * scaleY;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::array<uint32_t, 256> lookup;
    buildColourLookup(lookup, PixelOrder::RGBA_BYTES, colours);
    png_color palette[256];
    for (int i = 0; i < 256; ++i) std::memcpy(&palette[i], &lookup[i], 3);  // R, G, B of R, G, B, A
    png_set_PLTE(png, info, palette, 256);
    // zlib's level 4 rather than its default 6: measured on the show's frames, 2.6 times as
    // fast for 1.6% more bytes (level 3 is no faster and 3% larger; Z_RLE is 23% larger).
    // Indices are not numbers, so no row filter predicts them (libpng's choice for palettes).
    png_set_compression_level(png, 4);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        const uint8_t* row = &screen[static_cast<size_t>(y) * SCREEN_WIDTH];
        if (scaleX > 1) {
            for (int x = 0; x < SCREEN_WIDTH; ++x) std::memset(&wide[static_cast<size_t>(x) * scaleX], row[x], scaleX);
            row = wide.data();
        }
        for (int k = 0; k < scaleY; ++k) png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool encodePng(PngOutput output, void* to, const Surface& screen, const ColourRegisters& colours, int scaleX,
               int scaleY, char (&message)[256]) {
    message[0] = '\0';
    Sink sink{output, to, message};
    std::vector<uint8_t> wide(static_cast<size_t>(SCREEN_WIDTH) * scaleX);
    return encode(&sink, screen, colours, scaleX, scaleY, wide);
}
