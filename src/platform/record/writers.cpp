// writers.cpp -- GIF (giflib), PNG (libpng), raw indices and 24-bit RGB; the choice of
// writer (ANSI art, WebP and the video have files of their own).
#include "platform/record/writers.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "platform/common/gif_encoder.h"
#include "platform/record/ansi_writer.h"
#include "platform/record/output_files.h"
#include "platform/record/video_writer.h"
#include "platform/record/webp_writer.h"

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

int gifWrite(void* to, const uint8_t* bytes, int n) {
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(n), static_cast<FILE*>(to)));
}

struct GifSink : FrameSink {
    OutputRequest request;
    PendingFile out;
    GifEncoder gif;
    std::string message;

    explicit GifSink(const OutputRequest& r) : request(r) {
        gif.scaleX = r.scaleX;
        gif.scaleY = r.scaleY;
        gif.frameRate = r.frameRate;
    }
    ~GifSink() override { abandon(); }

    bool open(std::string& error) {
        if (!out.open(request.path, error)) return false;
        if (!gif.open(gifWrite, out.file)) {
            error = std::string("cannot start the GIF: ") + gif.errorText();
            return false;
        }
        return true;
    }

    bool frame(long, const Surface& screen, const ColourRegisters& colours) override {
        errno = 0;
        if (gif.frame(screen, colours)) return true;
        message = errno ? systemError("cannot write", request.path)
                        : std::string("cannot write ") + request.path + ": " + gif.failedAt + ": " + gif.errorText();
        return false;
    }

    bool finish() override {
        errno = 0;
        if (!gif.close()) {
            message = errno ? systemError("cannot write", request.path)
                            : std::string("cannot finish ") + request.path + ": " + gif.errorText();
            out.discard();
            return false;
        }
        return out.commit(message);
    }

    void abandon() override {
        gif.abandon();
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
        // errno is read where a step failed: a later call that succeeds may change it.
        bool ok = writePng(f, pixels, scaled.width, scaled.height, palette.data());
        int error = ok ? 0 : errno;
        if (std::fflush(f) != 0) {
            if (ok) error = errno;
            ok = false;
        }
        ok = ok && !std::ferror(f);
        if (std::fclose(f) != 0) {
            if (ok) error = errno;
            ok = false;
        }
        if (!ok) {
            errno = error;
            message = error != 0 ? systemError("cannot write", request.path + "/" + name)
                                 : "cannot write " + request.path + "/" + name + ": " + pngMessage;
        }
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

std::unique_ptr<FrameSink> openSink(const OutputRequest& request, std::string& error) {
    switch (request.format) {
        case Format::GIF:
            return opened<GifSink>(request, error);
        case Format::PNG:
            return opened<PngSink>(request, error);
        case Format::RAW:
        case Format::RGB:
            return opened<StreamSink>(request, error);
        case Format::ANS:
            return openAnsiSink(request, error);
        case Format::WEBP:
            return openWebpSink(request, error);
        case Format::MP4:
            return openVideoSink(request, error);
    }
    return nullptr;
}
