// writers.h -- the output formats of bbstro-record, each a FrameSink.
#pragma once

#include <memory>
#include <string>

#include "platform/record/record.h"

enum class Format { GIF, PNG, RAW, RGB, ANS, WEBP, MP4 };

struct OutputRequest {
    Format format = Format::GIF;
    std::string path;            // "-": standard output (raw and rgb)
    bool directory = false;      // png: one file a frame, into the directory `path`
    int scaleX = 1, scaleY = 1;  // whole-number, nearest-pixel upscaling
    int frameRate = 30;          // the show's pace: the GIF's frame delays, the WebP's times, the MP4's rate
    // ans: the SAUCE record's title (the board's name), author and group; more than one
    // frame makes an animation.
    std::string title, author, group;
    bool animation = false;
};

// The screen as RGB bytes, each pixel a scaleX x scaleY block, into `to` (its rows
// SCREEN_WIDTH * scaleX pixels wide, 3 bytes a pixel): the rgb stream's and the video's picture.
void scaledRgb(const Surface& screen, const ColourRegisters& colours, int scaleX, int scaleY, uint8_t* to);

// Opens the output (nothing is in place until finish()); null with `error` set on failure.
std::unique_ptr<FrameSink> openSink(const OutputRequest& request, std::string& error);
