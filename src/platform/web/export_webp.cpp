// export_webp.cpp -- the editor's WebP module (bbstro-webp.wasm, loaded only when a WebP
// is asked for): the export run with common/webp_encoder's animated WebP, the one
// bbstro-record --format webp makes, on libwebp from Debian's source package.
#include "platform/common/webp_encoder.h"
#include "platform/web/web_export.h"

namespace {

struct WebpAnimation : ExportAnimation {
    WebpEncoder webp;

    bool frame(const Surface& screen, const ColourRegisters& colours) override { return webp.frame(screen, colours); }
    bool finish(std::vector<uint8_t>& output) override { return webp.finish(output); }
};

}  // namespace

std::unique_ptr<ExportAnimation> openAnimation(int scale, int frameRate) {
    auto animation = std::make_unique<WebpAnimation>();
    if (!animation->webp.open(scale, scale, frameRate)) return nullptr;
    return animation;
}
