// main.cpp -- bbstro-record: the show, frame for frame, as an animated GIF, indexed PNG
// frames, or a raw stream of indices or 24-bit RGB (for a video encoder). The frames are
// the show's own, made by the same driver, tables and routines as on the screen.
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "driver/driver.h"
#include "platform/record/record.h"
#include "writers.h"

#ifndef BBSTRO_FRAME_RATE
// The build can set another rate by defining this first; main passes the value on in
// out.frameRate.
#define BBSTRO_FRAME_RATE 30
#endif

namespace {

constexpr const char* USAGE =
    "usage: bbstro-record -o PATH [--frames N] [--start N] [--format gif|png|raw|rgb] [--scale K] [--aspect]";
// Bounds --frames and --start singly, and also the number of the last frame, start + frames - 1.
constexpr long MAX_FRAMES = 100000;  // an hour of the show at 30 frames a second
constexpr int MAX_SIDE = 8192;       // pixels on a side of the output

// Exits with 2 for a bad command line, while a sink that cannot be opened gives 1. Because it
// never returns, main's checks need no else branch after calling it.
[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "bbstro-record: %s\n%s\n", message.c_str(), USAGE);
    std::exit(2);
}

// The length is compared first: size() is unsigned, so for a string shorter than `end` the
// subtraction would wrap round to a huge position.
bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Records the show as an animated GIF, PNG frames or a raw video stream.", "bbstro-record"};
    long frames = 128, start = 1;
    int scale = 1;
    bool aspect = false;
    std::string format, output;
    app.add_option("-o,--output", output, "Output file, directory (png) or - for standard output (raw, rgb)")
        ->required();
    app.add_option("--frames", frames, "How many frames (default 128)")->check(CLI::Range(1L, MAX_FRAMES));
    app.add_option("--start", start, "First frame written, counted from 1 as the show counts (default 1)")
        ->check(CLI::Range(1L, MAX_FRAMES));
    // Left empty when not given, which is how the code below knows to work the format out from the
    // output's name.
    app.add_option("--format", format, "gif, png, raw or rgb (default: from the output's extension)")
        ->check(CLI::IsMember({"gif", "png", "raw", "rgb"}));
    app.add_option("--scale", scale, "Whole-number upscaling, nearest pixel (default 1)")->check(CLI::Range(1, 64));
    app.add_flag("--aspect", aspect, "Pixels 1.2 times as tall, as on a 4:3 screen (a 5x6 upscale: 1600x1200)");
    app.footer(
        "raw: 64,000 colour indices a frame (times the upscale), back to back; rgb: 3 bytes a pixel.\n"
        "Example: bbstro-record --frames 240 --scale 2 --aspect --format rgb -o - | ffmpeg ...");
    // CallForHelp derives from ParseError, so it has to be caught first; otherwise --help would
    // end as a usage error with status 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        usageError(e.what());
    }

    OutputRequest out;
    out.path = output;
    out.frameRate = BBSTRO_FRAME_RATE;
    // 5 across and 6 down give the 1.2 ratio in whole pixels. With --scale 2 --aspect each pixel
    // becomes 10 by 12, so a 320x200 picture comes out at 3200x2400.
    out.scaleX = scale * (aspect ? 5 : 1);
    out.scaleY = scale * (aspect ? 6 : 1);
    if (SCREEN_WIDTH * out.scaleX > MAX_SIDE || SCREEN_HEIGHT * out.scaleY > MAX_SIDE)
        usageError("--scale " + std::to_string(scale) + (aspect ? " with --aspect" : "") + " makes " +
                   std::to_string(SCREEN_WIDTH * out.scaleX) + "x" + std::to_string(SCREEN_HEIGHT * out.scaleY) +
                   " pixels; at most " + std::to_string(MAX_SIDE) + " on a side");
    // The last frame counts as part of the run, hence the - 1: --start 99901 with --frames 100
    // ends exactly on 100000 and passes, one frame more is refused. Each option has already been
    // range-checked, so the sum cannot overflow.
    if (start + frames - 1 > MAX_FRAMES)
        usageError("--start " + std::to_string(start) + " with --frames " + std::to_string(frames) +
                   " ends after frame " + std::to_string(MAX_FRAMES));

    const bool toStdout = output == "-";
    // Only a name with one of these four endings can contradict --format: rgb into x.gif is
    // refused, while rgb into x.bin is accepted.
    for (const char* known : {"gif", "png", "raw", "rgb"})
        if (!format.empty() && format != known && endsWith(output, std::string(".") + known))
            usageError("--format " + format + " does not fit --output " + output + ", a ." + known + " name");
    if (format.empty()) {
        if (toStdout || endsWith(output, ".raw"))
            format = "raw";
        else if (endsWith(output, ".gif"))
            format = "gif";
        else if (endsWith(output, ".png"))
            format = "png";
        else if (endsWith(output, ".rgb"))
            format = "rgb";
        else
            usageError("--output " + output + ": cannot tell the format from its name; give --format");
    }
    // The last branch can stand for rgb without a test because IsMember or the deduction above has
    // left only these four names.
    out.format = format == "gif"   ? Format::GIF
                 : format == "png" ? Format::PNG
                 : format == "raw" ? Format::RAW
                                   : Format::RGB;
    if (toStdout && (out.format == Format::GIF || out.format == Format::PNG))
        usageError("--format " + format + " does not go to standard output (-o -): only raw and rgb do");
    // Catches the case where binary frame data would be printed on the user's screen.
    if (toStdout && isatty(STDOUT_FILENO))
        usageError("-o -: standard output is a terminal; pipe it into a program or a file");
    if (out.format == Format::PNG) {
        // A name ending in .png means a single picture, anything else a directory for the frames.
        // "shots.png/" ends in a slash, so it counts as a directory.
        out.directory = !endsWith(output, ".png");
        if (!out.directory && frames > 1)
            usageError("--output " + output + " is one PNG file and holds one frame: use --frames 1, or a directory");
    } else if (!toStdout && endsWith(output, "/")) {
        usageError("--output " + output + " is a directory; only --format png writes into a directory");
    }

    std::string error;
    // Opened only after every check on the options has passed, so a refused command line never
    // gets this far.
    std::unique_ptr<FrameSink> sink = openSink(out, error);
    if (!sink) {
        std::fprintf(stderr, "bbstro-record: %s\n", error.c_str());
        return 1;
    }
    // Has to come before runShow, which takes no arguments and so cannot be told about the sink
    // itself. The sink is passed by reference and stays owned by main, which keeps it alive while
    // the show runs. The terminal test looks at stderr because stdout may be carrying the frames.
    startRecording({start, frames, isatty(STDERR_FILENO) != 0}, *sink);
    runShow();
}
