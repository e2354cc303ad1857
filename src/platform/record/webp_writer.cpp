// webp_writer.cpp -- the animated WebP through libwebpmux's WebPAnimEncoder: lossless with
// `exact` (the encoder may not change a pixel, even one it could hide) and no mixing of
// lossy frames, so every frame decodes to the show's RGB. libwebp's own choices otherwise
// (quality 75, method 4): measured on the show's frames, the same bytes as `img2webp
// -lossless`; method 5 at quality 100 is 0.8% smaller for 7 times the time.
#include "platform/record/webp_writer.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/record/output_files.h"
#include "platform/record/writers.h"

namespace {

struct WebpSink : FrameSink {
    OutputRequest request;
    PendingFile out;
    WebPAnimEncoder* encoder = nullptr;
    WebPConfig config{};
    int width, height;
    std::vector<uint8_t> rgb;
    long written = 0;
    std::string message;

    explicit WebpSink(const OutputRequest& r)
        : request(r),
          width(SCREEN_WIDTH * r.scaleX),
          height(SCREEN_HEIGHT * r.scaleY),
          rgb(static_cast<size_t>(width) * height * 3) {}
    ~WebpSink() override { abandon(); }
    WebpSink(const WebpSink&) = delete;
    WebpSink& operator=(const WebpSink&) = delete;

    bool open(std::string& error) {
        WebPAnimEncoderOptions options;
        if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config)) {
            error = "cannot start the WebP: libwebp's version does not match its headers";
            return false;
        }
        options.anim_params.loop_count = 0;  // for ever
        options.allow_mixed = 0;
        config.lossless = 1;
        config.exact = 1;
        if (!WebPValidateConfig(&config)) {
            error = "cannot start the WebP: libwebp refuses its settings";
            return false;
        }
        encoder = WebPAnimEncoderNew(width, height, &options);
        if (!encoder) {
            error = "cannot start the WebP of " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
            return false;
        }
        return out.open(request.path, error);
    }

    bool frame(long, const Surface& screen, const ColourRegisters& colours) override {
        scaledRgb(screen, colours, request.scaleX, request.scaleY, rgb.data());
        WebPPicture picture;
        if (!WebPPictureInit(&picture)) return failed("cannot write " + request.path + ": libwebp's version");
        picture.use_argb = 1;
        picture.width = width;
        picture.height = height;
        bool ok = WebPPictureImportRGB(&picture, rgb.data(), width * 3) != 0;
        ok = ok && WebPAnimEncoderAdd(encoder, &picture, static_cast<int>(webpTimestamp(written, request.frameRate)),
                                      &config) != 0;
        WebPPictureFree(&picture);
        if (!ok)
            return failed("cannot write " + request.path + ": frame " + std::to_string(written + 1) + ": " + why());
        ++written;
        return true;
    }

    bool finish() override {
        // The last frame's end: its duration is the time to the next slot.
        WebPData data;
        WebPDataInit(&data);
        const bool ok = WebPAnimEncoderAdd(encoder, nullptr,
                                           static_cast<int>(webpTimestamp(written, request.frameRate)), nullptr) &&
                        WebPAnimEncoderAssemble(encoder, &data);
        if (!ok) {
            failed("cannot finish " + request.path + ": " + why());
            WebPDataClear(&data);
            out.discard();
            return false;
        }
        errno = 0;
        const bool wrote = std::fwrite(data.bytes, 1, data.size, out.file) == data.size;
        WebPDataClear(&data);
        if (!wrote) {
            message = systemError("cannot write", request.path);
            out.discard();
            return false;
        }
        return out.commit(message);
    }

    void abandon() override {
        if (encoder) WebPAnimEncoderDelete(encoder);
        encoder = nullptr;
        out.discard();
    }

    std::string why() const {
        const char* text = encoder ? WebPAnimEncoderGetError(encoder) : nullptr;
        return text && *text ? text : "libwebp failed";
    }

    bool failed(const std::string& what) {
        message = what;
        return false;
    }

    std::string error() const override { return message; }
};

}  // namespace

std::unique_ptr<FrameSink> openWebpSink(const OutputRequest& request, std::string& error) {
    auto sink = std::make_unique<WebpSink>(request);
    if (!sink->open(error)) return nullptr;
    return sink;
}

long webpTimestamp(long i, int frameRate) {
    if (frameRate <= 0) return 20 * i;
    return 1000 * i / frameRate;
}
