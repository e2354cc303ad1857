// writers.cpp -- GIF (giflib), PNG (libpng), raw indices and 24-bit RGB.
#include "platform/record/writers.h"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "platform/record/output_files.h"

namespace {

// The show's colours as 8-bit channels, by the same conversion the window uses.
struct Rgb {
    uint8_t r, g, b;
};
std::array<Rgb, 256> paletteOf(const ColourRegisters& colours) {
    std::array<uint32_t, 256> lookup;
    buildColourLookup(lookup, PixelOrder::RGBA_BYTES, colours);
    std::array<Rgb, 256> p;
    for (int i = 0; i < 256; ++i) std::memcpy(&p[i], &lookup[i], 3);  // R, G, B of R, G, B, A
    return p;
}

// The screen upscaled, nearest pixel: each source pixel becomes a scaleX x scaleY block.
struct Scaled {
    int scaleX, scaleY, width, height;
    std::vector<uint8_t> pixels;

    Scaled(int sx, int sy)
        : scaleX(sx),
          scaleY(sy),
          width(SCREEN_WIDTH * sx),
          height(SCREEN_HEIGHT * sy),
          pixels(static_cast<size_t>(width) * height) {}

    const uint8_t* from(const Surface& screen) {
        if (scaleX == 1 && scaleY == 1) return screen.data();
        for (int y = 0; y < SCREEN_HEIGHT; ++y) {
            uint8_t* row = &pixels[static_cast<size_t>(y) * scaleY * width];
            for (int x = 0; x < SCREEN_WIDTH; ++x) std::memset(row + x * scaleX, screen[y * SCREEN_WIDTH + x], scaleX);
            for (int k = 1; k < scaleY; ++k) std::memcpy(row + static_cast<size_t>(k) * width, row, width);
        }
        return pixels.data();
    }
};

// ---- GIF ------------------------------------------------------------------------------

int gifWrite(GifFileType* gif, const GifByteType* bytes, int n) {
    FILE* f = static_cast<FILE*>(gif->UserData);
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(n), f));
}

// The part of a frame that differs from the one before, in screen pixels; empty when none does.
struct Changed {
    int left = SCREEN_WIDTH, top = SCREEN_HEIGHT, right = 0, bottom = 0;  // right, bottom exclusive
    bool empty() const { return right <= left; }
};

Changed changedBetween(const Surface& before, const Surface& now) {
    Changed c;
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

struct GifSink : FrameSink {
    OutputRequest request;
    PendingFile out;
    GifFileType* gif = nullptr;
    Scaled scaled;
    Surface previous{};
    std::vector<uint8_t> rows;  // the rectangle of the frame being written
    std::vector<uint8_t> wide = std::vector<uint8_t>(SCREEN_WIDTH);
    long written = 0;
    std::string message;

    explicit GifSink(const OutputRequest& r) : request(r), scaled(r.scaleX, r.scaleY) {}
    ~GifSink() override { abandon(); }

    bool open(std::string& error) {
        if (!out.open(request.path, error)) return false;
        int code = 0;
        gif = EGifOpen(out.file, gifWrite, &code);
        if (!gif) {
            error = std::string("cannot start the GIF: ") + GifErrorString(code);
            return false;
        }
        // Frame delays, transparency and looping are extensions, which only GIF89a has.
        EGifSetGifVersion(gif, true);
        return true;
    }

    bool failed(const char* what) {
        message = errno ? systemError("cannot write", request.path)
                        : std::string("cannot write ") + request.path + ": " + what + ": " + GifErrorString(gif->Error);
        return false;
    }

    bool start(const ColourRegisters& colours) {
        GifColorType map[256];
        const auto palette = paletteOf(colours);
        for (int i = 0; i < 256; ++i) map[i] = {palette[i].r, palette[i].g, palette[i].b};
        ColorMapObject* colourMap = GifMakeMapObject(256, map);
        const int ok = EGifPutScreenDesc(gif, scaled.width, scaled.height, 8, 0, colourMap);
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

    // The first frame is written whole. Every later one is the rectangle that changed, drawn
    // over the frame before (disposal "leave in place"), with an index that no changed pixel
    // has as its transparent colour; a frame that changed nothing is one transparent pixel,
    // so that its delay still counts. Every unchanged pixel is written as that index: long
    // runs of one index are what LZW packs best (writing some as their own colour, chosen
    // by following giflib's compressor, saved 0.1% for half as much time again).
    bool frame(long, const Surface& screen, const ColourRegisters& colours) override {
        errno = 0;
        if (written == 0 && !start(colours)) return false;
        Changed box;
        if (written == 0) {
            box = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
        } else {
            box = changedBetween(previous, screen);
            if (box.empty()) box = {0, 0, 1, 1};
        }
        int transparent = NO_TRANSPARENT_COLOR;
        if (written > 0) {
            // Counted without a branch a pixel: which pixels changed follows no pattern.
            std::array<int, 257> changedWith{};  // the last: pixels that did not change
            for (int y = box.top; y < box.bottom; ++y) {
                const uint8_t* row = &screen[y * SCREEN_WIDTH];
                const uint8_t* before = &previous[y * SCREEN_WIDTH];
                for (int x = box.left; x < box.right; ++x) ++changedWith[row[x] != before[x] ? row[x] : 256];
            }
            for (int i = 0; i < 256 && transparent == NO_TRANSPARENT_COLOR; ++i)
                if (changedWith[i] == 0) transparent = i;
        }

        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.DelayTime = gifDelay(written, request.frameRate);
        control.TransparentColor = transparent;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR)
            return failed("frame");

        const int sx = scaled.scaleX, sy = scaled.scaleY;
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
            for (int k = 1; k < sy; ++k)
                std::memcpy(out + static_cast<size_t>(k) * width, out, static_cast<size_t>(width));
            out += static_cast<size_t>(width) * sy;
        }
        if (EGifPutImageDesc(gif, left, top, width, height, false, nullptr) == GIF_ERROR) return failed("frame");
        for (int y = 0; y < height; ++y)
            if (EGifPutLine(gif, &rows[static_cast<size_t>(y) * width], width) == GIF_ERROR) return failed("frame");
        previous = screen;
        ++written;
        return true;
    }

    bool finish() override {
        errno = 0;
        int code = 0;
        const int ok = EGifCloseFile(gif, &code);
        gif = nullptr;
        if (ok == GIF_ERROR) {
            message = errno ? systemError("cannot write", request.path)
                            : std::string("cannot finish ") + request.path + ": " + GifErrorString(code);
            out.discard();
            return false;
        }
        return out.commit(message);
    }

    void abandon() override {
        if (gif) EGifCloseFile(gif, nullptr);
        gif = nullptr;
        out.discard();
    }

    std::string error() const override { return message; }
};

// ---- PNG ------------------------------------------------------------------------------

char pngMessage[256];

void pngError(png_structp png, png_const_charp text) {
    std::snprintf(pngMessage, sizeof pngMessage, "%s", text);
    png_longjmp(png, 1);
}

// One indexed PNG. Only plain data lives in this frame, since libpng leaves by longjmp.
bool writePng(FILE* file, const uint8_t* pixels, int width, int height, const Rgb* palette) {
    pngMessage[0] = '\0';
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {palette[i].r, palette[i].g, palette[i].b};
    png_set_PLTE(png, info, colours, 256);
    // zlib's level 4 rather than its default 6: measured on the show's frames, 2.6 times as
    // fast for 1.6% more bytes (level 3 is no faster and 3% larger; Z_RLE is 23% larger).
    // Indices are not numbers, so no row filter predicts them (libpng's choice for palettes).
    png_set_compression_level(png, 4);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, pixels + static_cast<size_t>(y) * width);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct PngSink : FrameSink {
    OutputRequest request;
    PendingFile single;
    PendingDirectory directory;
    Scaled scaled;
    std::string message;

    explicit PngSink(const OutputRequest& r) : request(r), scaled(r.scaleX, r.scaleY) {}

    bool open(std::string& error) {
        return request.directory ? directory.open(request.path, error) : single.open(request.path, error);
    }

    bool frame(long number, const Surface& screen, const ColourRegisters& colours) override {
        const auto palette = paletteOf(colours);
        const uint8_t* pixels = scaled.from(screen);
        errno = 0;
        if (!request.directory) {
            if (writePng(single.file, pixels, scaled.width, scaled.height, palette.data())) return true;
            message =
                errno ? systemError("cannot write", request.path) : "cannot write " + request.path + ": " + pngMessage;
            return false;
        }
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04ld.png", number);
        FILE* f = directory.create(name, message);
        if (!f) return false;
        bool ok = writePng(f, pixels, scaled.width, scaled.height, palette.data());
        ok = std::fflush(f) == 0 && ok && !std::ferror(f);
        ok = std::fclose(f) == 0 && ok;
        if (!ok)
            message = errno ? systemError("cannot write", request.path + "/" + name)
                            : "cannot write " + request.path + "/" + name + ": " + pngMessage;
        return ok;
    }

    bool finish() override { return request.directory ? directory.commit(message) : single.commit(message); }

    void abandon() override {
        single.discard();
        directory.discard();
    }

    std::string error() const override { return message; }
};

// ---- raw indices and 24-bit RGB ------------------------------------------------------

struct StreamSink : FrameSink {
    OutputRequest request;
    PendingFile out;
    FILE* file = nullptr;
    Scaled scaled;
    std::vector<uint8_t> rgb;
    std::string message;

    explicit StreamSink(const OutputRequest& r) : request(r), scaled(r.scaleX, r.scaleY) {
        if (r.format == Format::RGB) rgb.resize(static_cast<size_t>(scaled.width) * scaled.height * 3);
    }

    std::string name() const { return request.path == "-" ? std::string("standard output") : request.path; }

    bool open(std::string& error) {
        if (!out.open(request.path, error)) return false;
        file = out.file;
        return true;
    }

    bool frame(long, const Surface& screen, const ColourRegisters& colours) override {
        const uint8_t* pixels = scaled.from(screen);
        const size_t count = static_cast<size_t>(scaled.width) * scaled.height;
        const uint8_t* bytes = pixels;
        size_t size = count;
        if (request.format == Format::RGB) {
            const auto palette = paletteOf(colours);
            for (size_t i = 0; i < count; ++i) std::memcpy(&rgb[3 * i], &palette[pixels[i]], 3);
            bytes = rgb.data();
            size = rgb.size();
        }
        errno = 0;
        if (std::fwrite(bytes, 1, size, file) == size) return true;
        message = systemError("cannot write", name());
        return false;
    }

    bool finish() override { return out.commit(message); }

    void abandon() override { out.discard(); }

    std::string error() const override { return message; }
};

template <typename Sink>
std::unique_ptr<FrameSink> opened(const OutputRequest& request, std::string& error) {
    auto sink = std::make_unique<Sink>(request);
    if (!sink->open(error)) return nullptr;
    return sink;
}

}  // namespace

int gifDelay(long i, int frameRate) {
    if (frameRate <= 0) return 2;
    return static_cast<int>(100 * (i + 1) / frameRate - 100 * i / frameRate);
}

std::unique_ptr<FrameSink> openSink(const OutputRequest& request, std::string& error) {
    switch (request.format) {
        case Format::GIF:
            return opened<GifSink>(request, error);
        case Format::PNG:
            return opened<PngSink>(request, error);
        case Format::RAW:
        case Format::RGB:
            return opened<StreamSink>(request, error);
    }
    return nullptr;
}
