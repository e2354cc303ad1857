// writers.h -- the output formats of bbstro-record, each a FrameSink.
#pragma once

#include <memory>
#include <string>

#include "platform/record/record.h"

enum class Format { GIF, PNG, RAW, RGB };

struct OutputRequest {
    Format format = Format::GIF;
    std::string path;            // "-": standard output (raw and rgb)
    bool directory = false;      // png: one file a frame, into the directory `path`
    int scaleX = 1, scaleY = 1;  // whole-number, nearest-pixel upscaling
    int frameRate = 30;          // the show's pace, for the GIF's frame delays
};

// Opens the output (nothing is in place until finish()); null with `error` set on failure.
std::unique_ptr<FrameSink> openSink(const OutputRequest& request, std::string& error);

// The GIF delay of the i-th frame written (from 0), in hundredths of a second, so that the
// delays add up to exactly `frameRate` frames a second over time (30: 3, 3, 4, 3, 3, 4 ...).
// A show built unpaced (0) is played at 50 frames a second, GIF's shortest usual delay.
int gifDelay(long i, int frameRate);
