// webp_writer.cpp -- the animated WebP file: common/webp_encoder's bytes, put in place as
// the other outputs are.
#include "platform/record/webp_writer.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/common/webp_encoder.h"
#include "platform/record/output_files.h"

namespace {

// Collects the show's frames in the WebP encoder and writes the file as one block at the end.
// open() prepares the encoder and the pending file, frame() only feeds the encoder, and finish()
// takes the complete bytes, writes them and commits the file. A failure in frame() or finish()
// leaves its text in `message` for error().
struct WebpSink : FrameSink {
    OutputRequest request;
    PendingFile out;
    WebpEncoder webp;
    std::string message;

    explicit WebpSink(const OutputRequest& r) : request(r) {}
    ~WebpSink() override { abandon(); }

    bool open(std::string& error) {
        // The encoder is asked first, so settings it refuses end here before an output file is
        // opened.
        if (!webp.open(request.scaleX, request.scaleY, request.frameRate)) {
            error = webp.error;
            return false;
        }
        return out.open(request.path, error);
    }

    bool frame(long, const Surface& screen, const ColourRegisters& colours) override {
        if (webp.frame(screen, colours)) return true;
        message = "cannot write " + request.path + ": " + webp.error;
        return false;
    }

    bool finish() override {
        std::vector<uint8_t> bytes;
        if (!webp.finish(bytes)) {
            message = "cannot finish " + request.path + ": " + webp.error;
            out.discard();
            return false;
        }
        errno = 0;
        if (std::fwrite(bytes.data(), 1, bytes.size(), out.file) != bytes.size()) {
            message = systemError("cannot write", request.path);
            out.discard();
            return false;
        }
        return out.commit(message);
    }

    // Also run by the destructor, so it comes after a successful finish() too, and both calls must
    // allow for that.
    void abandon() override {
        webp.abandon();
        out.discard();
    }

    std::string error() const override { return message; }
};

}  // namespace

std::unique_ptr<FrameSink> openWebpSink(const OutputRequest& request, std::string& error) {
    auto sink = std::make_unique<WebpSink>(request);
    if (!sink->open(error)) return nullptr;
    return sink;
}
