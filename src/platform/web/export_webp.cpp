// export_webp.cpp -- the editor's WebP module (bbstro-webp.wasm, loaded only when a WebP
// is asked for): the export run with an animated WebP made as bbstro-record --format webp
// makes it, on libwebp from Debian's source package.
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstring>

#include "platform/web/web_export.h"

namespace {

// The animated WebP as bbstro-record --format webp makes it: lossless with `exact` and no
// mixing of lossy frames (every frame decodes to the show's RGB), libwebp's defaults
// otherwise, looping for ever, each frame starting at its slot of the show's pace.
struct WebpAnimation : ExportAnimation {
    WebPAnimEncoder* encoder = nullptr;
    WebPConfig config{};
    int scale = 1;
    int frameRate = 30;
    long written = 0;
    std::vector<uint8_t> rgb;

    WebpAnimation() = default;
    WebpAnimation(const WebpAnimation&) = delete;
    WebpAnimation& operator=(const WebpAnimation&) = delete;
    ~WebpAnimation() override {
        if (encoder) WebPAnimEncoderDelete(encoder);
    }

    // Where the i-th frame (from 0) starts, in milliseconds (30 a second: 33, 33, 34 ms); a
    // show built unpaced is given 50 frames a second, as its GIF is.
    long timestamp(long i) const { return frameRate <= 0 ? 20 * i : 1000 * i / frameRate; }

    bool open() {
        WebPAnimEncoderOptions options;
        if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config)) return false;
        options.anim_params.loop_count = 0;
        options.allow_mixed = 0;
        config.lossless = 1;
        config.exact = 1;
        if (!WebPValidateConfig(&config)) return false;
        rgb.resize(static_cast<size_t>(SCREEN_WIDTH) * scale * SCREEN_HEIGHT * scale * 3);
        encoder = WebPAnimEncoderNew(SCREEN_WIDTH * scale, SCREEN_HEIGHT * scale, &options);
        return encoder != nullptr;
    }

    bool frame(const Surface& screen, const ColourRegisters& colours) override {
        std::array<uint32_t, 256> lookup;
        buildColourLookup(lookup, PixelOrder::RGBA_BYTES, colours);
        const int width = SCREEN_WIDTH * scale;
        uint8_t* to = rgb.data();
        for (int y = 0; y < SCREEN_HEIGHT; ++y) {
            uint8_t* row = to;
            for (int x = 0; x < SCREEN_WIDTH; ++x)
                for (int k = 0; k < scale; ++k, to += 3) std::memcpy(to, &lookup[screen[y * SCREEN_WIDTH + x]], 3);
            for (int k = 1; k < scale; ++k, to += static_cast<size_t>(width) * 3)
                std::memcpy(to, row, static_cast<size_t>(width) * 3);
        }
        WebPPicture picture;
        if (!WebPPictureInit(&picture)) return false;
        picture.use_argb = 1;
        picture.width = width;
        picture.height = SCREEN_HEIGHT * scale;
        bool ok = WebPPictureImportRGB(&picture, rgb.data(), width * 3) != 0;
        ok = ok && WebPAnimEncoderAdd(encoder, &picture, static_cast<int>(timestamp(written)), &config) != 0;
        WebPPictureFree(&picture);
        ++written;
        return ok;
    }

    // The last frame lasts until the next slot.
    bool finish(std::vector<uint8_t>& output) override {
        WebPData data;
        WebPDataInit(&data);
        const bool ok = WebPAnimEncoderAdd(encoder, nullptr, static_cast<int>(timestamp(written)), nullptr) &&
                        WebPAnimEncoderAssemble(encoder, &data);
        if (ok) output.assign(data.bytes, data.bytes + data.size);
        WebPDataClear(&data);
        return ok;
    }
};

}  // namespace

std::unique_ptr<ExportAnimation> openAnimation(int scale, int frameRate) {
    auto webp = std::make_unique<WebpAnimation>();
    webp->scale = scale;
    webp->frameRate = frameRate;
    if (!webp->open()) return nullptr;
    return webp;
}
