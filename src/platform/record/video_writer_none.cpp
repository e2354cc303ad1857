// video_writer_none.cpp -- the video for a build without FFmpeg's libraries (Windows): the
// format is refused before anything is made.
#include "platform/record/video_writer.h"

std::string videoSizeFault(int, int) { return "this bbstro-record is built without FFmpeg: it writes no MP4"; }

std::unique_ptr<FrameSink> openVideoSink(const OutputRequest&, std::string& error) {
    error = videoSizeFault(0, 0);
    return nullptr;
}
