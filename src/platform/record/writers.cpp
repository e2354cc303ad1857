// writers.cpp -- GIF (giflib), PNG (libpng), raw indices and 24-bit RGB; the choice of
// writer (ANSI art, WebP and the video have files of their own).
#include "platform/record/writers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/common/gif_encoder.h"
#include "platform/common/png_encoder.h"
#include "platform/record/ansi_writer.h"
#include "platform/record/output_files.h"
#include "platform/record/video_writer.h"
#include "platform/record/webp_writer.h"

namespace {

// The screen upscaled, nearest pixel: each source pixel becomes a scaleX x scaleY block.
struct Scaled {
    int scaleX, scaleY, width, height;
    // Declared after the sizes because members are initialised in this order and the buffer's size
    // is computed from `width` and `height`.
    std::vector<uint8_t> pixels;

    Scaled(int sx, int sy)
        : scaleX(sx),
          scaleY(sy),
          width(SCREEN_WIDTH * sx),
          height(SCREEN_HEIGHT * sy),
          pixels(static_cast<size_t>(width) * height) {}

    // At 1x1 the result points into `screen` itself, otherwise into `pixels`, which the next call
    // overwrites; use it before either changes.
    const uint8_t* from(const Surface& screen) {
        if (scaleX == 1 && scaleY == 1) return screen.data();
        for (int y = 0; y < SCREEN_HEIGHT; ++y) {
            // First output row of source row y: with a width of 640 and scaleY 2, y = 3 starts at
            // byte 3 * 2 * 640 = 3840.
            uint8_t* row = &pixels[static_cast<size_t>(y) * scaleY * width];
            for (int x = 0; x < SCREEN_WIDTH; ++x) std::memset(row + x * scaleX, screen[y * SCREEN_WIDTH + x], scaleX);
            // The finished row is copied down for the rest of the block; a scaleY of 1 copies
            // nothing.
            for (int k = 1; k < scaleY; ++k) std::memcpy(row + static_cast<size_t>(k) * width, row, width);
        }
        return pixels.data();
    }
};

// ---- GIF ------------------------------------------------------------------------------

int gifWrite(void* to, const uint8_t* bytes, int n) {
    // Returns the count fwrite took, so a short write reaches the encoder as a number below n.
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(n), static_cast<FILE*>(to)));
}

// The encoder writes through gifWrite into the pending file and is handed its FILE, so the file is
// opened before the encoder and is committed or discarded after it.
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
        // The file is already open here; on failure opened() drops the sink, whose destructor
        // discards it.
        if (!gif.open(gifWrite, out.file)) {
            error = std::string("cannot start the GIF: ") + gif.errorText();
            return false;
        }
        return true;
    }

    bool frame(long, const Surface& screen, const ColourRegisters& colours) override {
        // Tells two kinds of failure apart: a nonzero errno afterwards is reported as the system's
        // error, zero as the encoder's own.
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

bool pngWrite(void* to, const uint8_t* bytes, size_t n) {
    return std::fwrite(bytes, 1, n, static_cast<FILE*>(to)) == n;
}

// Writes either one PNG through `single` or a file for each frame through `directory`;
// request.directory decides in open(), frame() and finish(), so it must not change in between.
struct PngSink : FrameSink {
    OutputRequest request;
    PendingFile single;
    PendingDirectory directory;
    std::string message;
    char pngMessage[256] = "";

    explicit PngSink(const OutputRequest& r) : request(r) {}

    bool open(std::string& error) {
        return request.directory ? directory.open(request.path, error) : single.open(request.path, error);
    }

    bool frame(long number, const Surface& screen, const ColourRegisters& colours) override {
        errno = 0;
        // Each call writes a whole PNG to the same file, so this mode is for a single frame.
        if (!request.directory) {
            if (writePng(single.file, screen, colours)) return true;
            message =
                errno ? systemError("cannot write", request.path) : "cannot write " + request.path + ": " + pngMessage;
            return false;
        }
        char name[32];
        // Frame 7 becomes frame-0007.png; from 10000 the name grows a digit. Even the longest
        // 64-bit number needs 31 bytes with the final zero.
        std::snprintf(name, sizeof name, "frame-%04ld.png", number);
        FILE* f = directory.create(name, message);
        if (!f) return false;
        // errno is read where a step failed: a later call that succeeds may change it.
        bool ok = writePng(f, screen, colours);
        int error = ok ? 0 : errno;
        // fwrite may only have filled the buffer, so a full disk can show first here or in fclose.
        // `error` keeps the errno of the first failing step.
        if (std::fflush(f) != 0) {
            if (ok) error = errno;
            ok = false;
        }
        ok = ok && !std::ferror(f);
        // Run even after a failure, so the file handle is released for each frame.
        if (std::fclose(f) != 0) {
            if (ok) error = errno;
            ok = false;
        }
        if (!ok) {
            // Put back for systemError, which is given no error number.
            errno = error;
            message = error != 0 ? systemError("cannot write", request.path + "/" + name)
                                 : "cannot write " + request.path + "/" + name + ": " + pngMessage;
        }
        return ok;
    }

    bool writePng(FILE* file, const Surface& screen, const ColourRegisters& colours) {
        return encodePng(pngWrite, file, screen, colours, request.scaleX, request.scaleY, pngMessage);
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
    // Gives both formats their output size; its pixels are used for raw alone.
    Scaled scaled;
    std::vector<uint8_t> rgb;
    std::string message;

    explicit StreamSink(const OutputRequest& r) : request(r), scaled(r.scaleX, r.scaleY) {
        // Raw leaves this buffer empty; at 640x400 RGB takes 640 * 400 * 3 = 768000 bytes.
        if (r.format == Format::RGB) rgb.resize(static_cast<size_t>(scaled.width) * scaled.height * 3);
    }

    std::string name() const { return request.path == "-" ? std::string("standard output") : request.path; }

    bool open(std::string& error) {
        if (!out.open(request.path, error)) return false;
        file = out.file;
        return true;
    }

    bool frame(long, const Surface& screen, const ColourRegisters& colours) override {
        const uint8_t* bytes;
        size_t size;
        if (request.format == Format::RGB) {
            scaledRgb(screen, colours, request.scaleX, request.scaleY, rgb.data());
            bytes = rgb.data();
            size = rgb.size();
        } else {
            // Raw bytes are palette indices: `colours` is not written, so a reader needs the
            // palette from elsewhere.
            bytes = scaled.from(screen);
            size = static_cast<size_t>(scaled.width) * scaled.height;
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

// A template because open() is called on the concrete type, not through FrameSink. On failure the
// sink is destroyed here.
template <typename Sink>
std::unique_ptr<FrameSink> opened(const OutputRequest& request, std::string& error) {
    auto sink = std::make_unique<Sink>(request);
    if (!sink->open(error)) return nullptr;
    return sink;
}

}  // namespace

void scaledRgb(const Surface& screen, const ColourRegisters& colours, int scaleX, int scaleY, uint8_t* to) {
    std::array<uint32_t, 256> lookup;
    // Built afresh on each call, since the colour registers may differ from frame to frame. An
    // entry lies in memory as red, green, blue and a fourth byte, which copying three bytes leaves
    // out.
    buildColourLookup(lookup, PixelOrder::RGBA_BYTES, colours);
    const size_t rowBytes = static_cast<size_t>(SCREEN_WIDTH) * scaleX * 3;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        uint8_t* row = to;
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            for (int k = 0; k < scaleX; ++k, to += 3) std::memcpy(to, &lookup[screen[y * SCREEN_WIDTH + x]], 3);
        // `to` already stands at the next output row, so each copy of `row` lands below the last
        // and the loop ends where the next source row begins.
        for (int k = 1; k < scaleY; ++k, to += rowBytes) std::memcpy(to, row, rowBytes);
    }
}

std::unique_ptr<FrameSink> openSink(const OutputRequest& request, std::string& error) {
    switch (request.format) {
        case Format::GIF:
            return opened<GifSink>(request, error);
        case Format::PNG:
            return opened<PngSink>(request, error);
        case Format::RAW:
        // Raw and RGB share a sink, which looks at the format again to choose the bytes.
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
