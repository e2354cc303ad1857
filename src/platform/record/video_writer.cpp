// video_writer.cpp -- the MP4 through libavformat, libavcodec (libx264) and libswscale:
// CRF 18 at x264's medium preset, measured on the show's first 128 frames at x2: 34.5 dB
// PSNR against the recorder's RGB at 0.436 times the bytes of gifsicle -O3's GIF (bench/
// README.md; CRF 20 gave 33.5 dB, too near the 33 dB asked for). Colours are converted
// with BT.709's matrix in the limited range, and the stream says so, so a player converts
// them back the same way.
// The muxer writes the file by name (its +faststart pass reads it back to move the index
// first), so the output is always a file of its own under a temporary name: never
// standard output, a device or a FIFO.
#include "platform/record/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/os/files.h"
#include "platform/record/output_files.h"
#include "platform/record/writers.h"

namespace {

// H.264's largest frame at its highest level (6.2): 139,264 macroblocks of 16x16 pixels.
constexpr long MAX_MACROBLOCKS = 139264;
constexpr int UNPACED_RATE = 50;  // a show built unpaced is played as its GIF is

// FFmpeg's messages: the last error kept for ours, the rest (x264's statistics) dropped.
// Forgotten before each call whose failure is reported, so an earlier one is not named.
char lastLibraryError[512];
void forgetLibraryError() { lastLibraryError[0] = '\0'; }
void keepErrors(void*, int level, const char* format, va_list arguments) {
    if (level > AV_LOG_ERROR) return;
    std::vsnprintf(lastLibraryError, sizeof lastLibraryError, format, arguments);
    const size_t n = std::strlen(lastLibraryError);
    if (n && lastLibraryError[n - 1] == '\n') lastLibraryError[n - 1] = '\0';
}

std::string libraryError(int code) {
    if (lastLibraryError[0]) return lastLibraryError;
    char text[AV_ERROR_MAX_STRING_SIZE] = "";
    av_strerror(code, text, sizeof text);
    return text;
}

struct VideoSink : FrameSink {
    OutputRequest request;
    PendingFile out;
    int width, height, rate;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwsContext* convert = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    std::vector<uint8_t> rgb;
    long written = 0;
    std::string message;

    explicit VideoSink(const OutputRequest& r)
        : request(r),
          width(SCREEN_WIDTH * r.scaleX),
          height(SCREEN_HEIGHT * r.scaleY),
          rate(r.frameRate > 0 ? r.frameRate : UNPACED_RATE),
          rgb(static_cast<size_t>(width) * height * 3) {}
    ~VideoSink() override { abandon(); }
    VideoSink(const VideoSink&) = delete;
    VideoSink& operator=(const VideoSink&) = delete;

    bool open(std::string& error) {
        av_log_set_callback(keepErrors);
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
        if (!h264) {
            error = "cannot make the MP4: this FFmpeg has no libx264";
            return false;
        }
        codec = avcodec_alloc_context3(h264);
        picture = av_frame_alloc();
        packet = av_packet_alloc();
        if (!codec || !picture || !packet) {
            error = "cannot make the MP4: out of memory";
            return false;
        }
        codec->width = width;
        codec->height = height;
        codec->time_base = {1, rate};
        codec->framerate = {rate, 1};
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        // Square pixels at x2 are 1.2 times too wide for the 4:3 screen: 5:6 shows them right.
        codec->sample_aspect_ratio = request.scaleX == request.scaleY ? AVRational{5, 6} : AVRational{1, 1};
        codec->color_range = AVCOL_RANGE_MPEG;
        codec->colorspace = AVCOL_SPC_BT709;
        codec->color_primaries = AVCOL_PRI_BT709;
        codec->color_trc = AVCOL_TRC_IEC61966_2_1;  // the colours are sRGB's
        for (const auto& [name, value] : {std::pair{"crf", "18"}, std::pair{"preset", "medium"}}) {
            forgetLibraryError();
            if (const int e = av_opt_set(codec->priv_data, name, value, 0); e < 0) {
                error =
                    std::string("cannot make the MP4: libx264 refuses ") + name + " " + value + ": " + libraryError(e);
                return false;
            }
        }
        // Told before opening: opening a FIFO would wait for its reader first.
        const std::string notInPlace =
            "cannot write an MP4 into " + request.path +
            ": its index goes first once the frames are in, so it is made as a file of its own";
        os::Kind kind = os::Kind::MISSING;
        std::string reason;
        if (os::kindOf(request.path, kind, reason) && kind == os::Kind::STREAM) {
            error = notInPlace;
            return false;
        }
        if (!out.open(request.path, error)) return false;
        if (out.inPlace) {
            error = notInPlace;
            return false;
        }
        // By "file:" both times: the +faststart pass reopens the muxer's own name, and a
        // folder named with a colon would be taken for a protocol.
        const std::string url = "file:" + out.temporary;
        forgetLibraryError();
        if (avformat_alloc_output_context2(&format, nullptr, "mp4", url.c_str()) < 0 || !format) {
            error = "cannot make the MP4: " + libraryError(AVERROR(ENOMEM));
            return false;
        }
        if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        forgetLibraryError();
        if (const int e = avcodec_open2(codec, h264, nullptr); e < 0) {
            error = "the H.264 encoder refuses " + size + " pixels at " + std::to_string(rate) +
                    " frames a second: " + libraryError(e);
            return false;
        }
        forgetLibraryError();
        stream = avformat_new_stream(format, nullptr);
        if (!stream || avcodec_parameters_from_context(stream->codecpar, codec) < 0) {
            error = "cannot make the MP4: " + libraryError(AVERROR(ENOMEM));
            return false;
        }
        stream->time_base = codec->time_base;
        stream->avg_frame_rate = codec->framerate;
        stream->sample_aspect_ratio = codec->sample_aspect_ratio;
        picture->format = codec->pix_fmt;
        picture->width = width;
        picture->height = height;
        convert = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV420P,
                                 SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        if (!convert || av_frame_get_buffer(picture, 0) < 0) {
            error = "cannot make the MP4: out of memory";
            return false;
        }
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        if (sws_setColorspaceDetails(convert, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16) < 0) {
            error = "cannot make the MP4: libswscale cannot convert to BT.709's limited range";
            return false;
        }
        AVDictionary* options = nullptr;
        av_dict_set(&options, "movflags", "+faststart", 0);
        forgetLibraryError();
        int e = avio_open(&format->pb, url.c_str(), AVIO_FLAG_WRITE);
        if (e >= 0) e = avformat_write_header(format, &options);
        av_dict_free(&options);
        if (e < 0) {
            error = ioError("cannot write", e);
            return false;
        }
        return true;
    }

    std::string ioError(const char* what, int code) const {
        if (code == AVERROR(ENOSPC) || code == AVERROR(EFBIG) || code == AVERROR(EIO)) {
            errno = AVUNERROR(code);
            return systemError(what, request.path);
        }
        return std::string(what) + " " + request.path + ": " + libraryError(code);
    }

    // Hands what the encoder has ready to the muxer.
    bool drain() {
        while (true) {
            forgetLibraryError();
            const int e = avcodec_receive_packet(codec, packet);
            if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return true;
            if (e < 0) {
                message = "cannot encode " + request.path + ": " + libraryError(e);
                return false;
            }
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            forgetLibraryError();
            if (const int w = av_interleaved_write_frame(format, packet); w < 0) {
                message = ioError("cannot write", w);
                return false;
            }
        }
    }

    bool frame(long, const Surface& screen, const ColourRegisters& colours) override {
        scaledRgb(screen, colours, request.scaleX, request.scaleY, rgb.data());
        if (av_frame_make_writable(picture) < 0) {
            message = "cannot encode " + request.path + ": out of memory";
            return false;
        }
        const uint8_t* source[1] = {rgb.data()};
        const int stride[1] = {width * 3};
        sws_scale(convert, source, stride, 0, height, picture->data, picture->linesize);
        picture->pts = written++;
        forgetLibraryError();
        if (const int e = avcodec_send_frame(codec, picture); e < 0) {
            message = "cannot encode " + request.path + ": " + libraryError(e);
            return false;
        }
        return drain();
    }

    bool finish() override {
        forgetLibraryError();
        bool ok = true;
        if (const int e = avcodec_send_frame(codec, nullptr); e < 0) {  // the encoder's last frames
            message = "cannot encode " + request.path + ": " + libraryError(e);
            ok = false;
        }
        ok = ok && drain();
        if (ok) {
            forgetLibraryError();
            if (const int e = av_write_trailer(format); e < 0) {
                message = ioError("cannot write", e);
                ok = false;
            }
        }
        if (ok) {
            forgetLibraryError();
            if (const int e = avio_closep(&format->pb); e < 0) {
                message = ioError("cannot write", e);
                ok = false;
            }
        }
        if (!ok) {
            abandon();
            return false;
        }
        release();
        return out.commit(message);
    }

    void release() {
        if (format && format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
        format = nullptr;
        avcodec_free_context(&codec);
        av_frame_free(&picture);
        av_packet_free(&packet);
        sws_freeContext(convert);
        convert = nullptr;
    }

    void abandon() override {
        release();
        out.discard();
    }

    std::string error() const override { return message; }
};

}  // namespace

std::string videoSizeFault(int width, int height) {
    const long macroblocks = static_cast<long>((width + 15) / 16) * ((height + 15) / 16);
    if (macroblocks <= MAX_MACROBLOCKS) return "";
    return std::to_string(width) + "x" + std::to_string(height) + " pixels are " + std::to_string(macroblocks) +
           " macroblocks; an H.264 frame holds at most " + std::to_string(MAX_MACROBLOCKS) + " (level 6.2: 8192x4320)";
}

std::unique_ptr<FrameSink> openVideoSink(const OutputRequest& request, std::string& error) {
    auto sink = std::make_unique<VideoSink>(request);
    if (!sink->open(error)) return nullptr;
    return sink;
}
