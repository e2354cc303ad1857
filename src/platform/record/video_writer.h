// video_writer.h -- bbstro-record's video: H.264 in MP4 through FFmpeg's libraries, for
// feeds and chat. The frames are upscaled by whole pixels (x2 unless --scale says; 4:2:0
// chroma at 320x200 caps the quality near 27 dB) and shown at 4:3 by a sample aspect of
// 5:6, or at --aspect's 5x6 upscale with square pixels; yuv420p (what every browser
// plays), 30 frames a second, the index (moov) before the frames, so a page plays it
// while it loads.
#pragma once

#include <memory>
#include <string>

#include "platform/record/writers.h"

// Why a video of width x height pixels cannot be made, or "" when it can: told before any
// frame is made.
std::string videoSizeFault(int width, int height);

// Opens the output for the video; null with `error` set on failure (the encoder refusing
// the size or the rate, too).
std::unique_ptr<FrameSink> openVideoSink(const OutputRequest& request, std::string& error);
