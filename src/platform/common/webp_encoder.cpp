// webp_encoder.cpp -- the animated WebP through libwebpmux's WebPAnimEncoder. libwebp's own
// choices but lossless and exact (quality 75, method 4): measured on the show's frames, the
// same bytes as `img2webp -lossless`; method 5 at quality 100 is 0.8% smaller for 7 times
// the time.
#include "platform/common/webp_encoder.h"

#include <array>
#include <cstring>

bool WebpEncoder::open(int sx, int sy, int rate) {
    scaleX = sx;
    scaleY = sy;
    frameRate = rate;
    written = 0;
    const int width = SCREEN_WIDTH * scaleX, height = SCREEN_HEIGHT * scaleY;
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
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
    // The picture is filled in place each frame: the encoder copies it when it is added.
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    pictureAllocated = WebPPictureAlloc(&picture) != 0;
    encoder = pictureAllocated ? WebPAnimEncoderNew(width, height, &options) : nullptr;
    if (!encoder) {
        error = "cannot start the WebP of " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
        return false;
    }
    return true;
}

bool WebpEncoder::frame(const Surface& screen, const ColourRegisters& colours) {
    // libwebp's ARGB is 0xAARRGGBB in a native 32-bit value, as ARGB8888 is.
    std::array<uint32_t, 256> lookup;
    buildColourLookup(lookup, PixelOrder::ARGB8888, colours);
    const int width = picture.width;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        uint32_t* row = picture.argb + static_cast<size_t>(y) * scaleY * picture.argb_stride;
        uint32_t* to = row;
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const uint32_t pixel = lookup[screen[y * SCREEN_WIDTH + x]];
            for (int k = 0; k < scaleX; ++k) *to++ = pixel;
        }
        for (int k = 1; k < scaleY; ++k)
            std::memcpy(row + static_cast<size_t>(k) * picture.argb_stride, row, static_cast<size_t>(width) * 4);
    }
    if (!WebPAnimEncoderAdd(encoder, &picture, static_cast<int>(webpTimestamp(written, frameRate)), &config)) {
        error = "frame " + std::to_string(written + 1) + ": " + why();
        return false;
    }
    ++written;
    return true;
}

bool WebpEncoder::finish(std::vector<uint8_t>& bytes) {
    WebPData data;
    WebPDataInit(&data);
    const bool ok =
        WebPAnimEncoderAdd(encoder, nullptr, static_cast<int>(webpTimestamp(written, frameRate)), nullptr) &&
        WebPAnimEncoderAssemble(encoder, &data);
    if (ok)
        bytes.assign(data.bytes, data.bytes + data.size);
    else
        error = why();
    WebPDataClear(&data);
    abandon();
    return ok;
}

void WebpEncoder::abandon() {
    if (encoder) WebPAnimEncoderDelete(encoder);
    encoder = nullptr;
    if (pictureAllocated) WebPPictureFree(&picture);
    pictureAllocated = false;
}

std::string WebpEncoder::why() const {
    const char* text = encoder ? WebPAnimEncoderGetError(encoder) : nullptr;
    return text && *text ? text : "libwebp failed";
}

long webpTimestamp(long i, int frameRate) {
    if (frameRate <= 0) return 20 * i;
    return 1000 * i / frameRate;
}
