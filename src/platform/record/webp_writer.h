// webp_writer.h -- bbstro-record's animated WebP: every frame lossless and exact (libwebp's
// WebPAnimEncoder), opaque, at the show's pace, looping for ever.
#pragma once

#include <memory>
#include <string>

#include "platform/record/writers.h"

// Opens the output for an animated WebP; null with `error` set on failure.
std::unique_ptr<FrameSink> openWebpSink(const OutputRequest& request, std::string& error);

// Where the i-th frame (from 0) starts, in milliseconds, so that the frames keep exactly
// `frameRate` a second over time (30: 0, 33, 66, 100 ...: 33, 33, 34 ms). A show built
// unpaced (0) is given 50 frames a second, as its GIF is.
long webpTimestamp(long i, int frameRate);
