// export_gif_png.cpp -- the editor's export module (bbstro-export.wasm): the export run
// with bbstro-record's GIF encoder for the animation and its PNG encoder for single
// frames, on giflib, libpng and zlib from Debian's source packages.
#include "platform/common/gif_encoder.h"
#include "platform/common/png_encoder.h"
#include "platform/platform.h"
#include "platform/web/web_export.h"

namespace {

int appendGif(void*, const uint8_t* bytes, int n) {
    exportOutput.insert(exportOutput.end(), bytes, bytes + n);
    return n;
}
bool appendPng(void*, const uint8_t* bytes, size_t n) {
    exportOutput.insert(exportOutput.end(), bytes, bytes + n);
    return true;
}

struct GifAnimation : ExportAnimation {
    GifEncoder gif;
    bool frame(const Surface& screen, const ColourRegisters& colours) override { return gif.frame(screen, colours); }
    bool finish(std::vector<uint8_t>&) override { return gif.close(); }  // written as it went
};

}  // namespace

std::unique_ptr<ExportAnimation> openAnimation(int scale, int frameRate) {
    auto animation = std::make_unique<GifAnimation>();
    animation->gif.scaleX = animation->gif.scaleY = scale;
    animation->gif.frameRate = frameRate;
    if (!animation->gif.open(appendGif, nullptr)) return nullptr;
    return animation;
}

// Frame `number` as bbstro-record --start number --frames 1 writes it as a PNG, each
// pixel a scaleX x scaleY block (5 x 6: --aspect). Its size (0: libpng failed).
EXPORT(bbstro_export_png) long bbstroExportPng(long number, int scaleX, int scaleY) {
    runToFrame(number);
    char message[256];
    exportOutput.clear();
    if (!encodePng(appendPng, nullptr, screen, colourRegisters, scaleX, scaleY, message)) return 0;
    return static_cast<long>(exportOutput.size());
}
