// main.cpp -- bbstro-record: the show, frame for frame, as an animated GIF, indexed PNG
// frames, a raw stream of indices or 24-bit RGB (for a video encoder), or ANSI art for
// boards. The frames are the show's own, made by the same driver, tables and routines as
// on the screen.
#include <CLI/CLI.hpp>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "driver/board_in_effect.h"
#include "driver/driver.h"
#include "platform/common/utf8_command_line.h"
#include "platform/os/console.h"
#include "platform/os/files.h"
#include "platform/os/interrupts.h"
#include "platform/record/print_board.h"
#include "platform/record/record.h"
#include "platform/record/writers.h"
#include "platform/start/board_start.h"

namespace {

constexpr const char* USAGE =
    "usage: bbstro-record -o PATH [--frames N] [--start N] [--format gif|png|raw|rgb|ans] [--scale K] [--aspect] "
    "[--board FILE]\n"
    "       bbstro-record --print-board [--board FILE] [-o FILE] | --check-board FILE | --version";
constexpr long MAX_FRAMES = 100000;  // an hour of the show at 30 frames a second
constexpr int MAX_SIDE = 8192;       // pixels on a side of the output

[[noreturn]] void usageError(const std::string& message) {
    (void)writeText(stderr, "bbstro-record: " + message + "\n" + USAGE + "\n");
    std::exit(2);
}

// The extension of the output's file name, in lower case ("show.GIF": "gif"), or "".
// A trailing separator does not count: "x.gif/" is a .gif name (meant as a directory).
std::string extensionOf(std::string path) {
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    const auto slash = path.find_last_of("/\\");
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// A count from the command line, read as a decimal number: leading zeros are plain digits
// ("010" is 10), and a sign, a base prefix ("0x10") or anything after the digits is refused.
long wholeNumber(const std::string& option, const std::string& text, long low, long high) {
    const bool negative = text.size() > 1 && text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        usageError(option + " " + text + ": " + text + " is not a whole number");
    const auto first = digits.find_first_not_of('0');
    const std::string significant = first == std::string::npos ? "0" : digits.substr(first);
    const long value = significant.size() > 9 ? high + 1 : std::stol(significant);
    if (negative || value < low || value > high)
        usageError(option + " " + text + ": from " + std::to_string(low) + " to " + std::to_string(high));
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Records the show as an animated GIF, PNG frames or a raw video stream.", "bbstro-record"};
    std::string frameCount, startFrame = "1", scaleFactor;
    bool aspect = false;
    std::string format, output;
    app.add_option("-o,--output", output,
                   "Output file, directory (png) or - for standard output (raw, rgb); needed unless --print-board "
                   "or --check-board")
        ->type_name("PATH");
    std::string board, checked;
    bool printBoard = false;
    app.add_option("--board", board, "The board file to record (default: as bbstro looks for one)")->type_name("FILE");
    app.add_flag("--print-board", printBoard,
                 "Write the board in effect as a complete, commented board file (to standard output, or -o FILE, "
                 "put in place when complete), to start from");
    app.add_option("--check-board", checked, "Check a board file: says FILE: the board is fine, or every fault")
        ->type_name("FILE");
    app.add_option("--frames", frameCount, "How many frames (default 128; ans: 1, more make an ANSI animation)")
        ->type_name("N");
    app.add_option("--start", startFrame, "First frame written, counted from 1 as the show counts (default 1)")
        ->type_name("N");
    app.add_option("--format", format, "gif, png, raw, rgb or ans (default: from the output's extension)")
        ->check(CLI::IsMember({"gif", "png", "raw", "rgb", "ans"}));
    app.add_option("--scale", scaleFactor, "Whole-number upscaling, nearest pixel (default 1)")->type_name("K");
    app.add_flag("--aspect", aspect, "Pixels 1.2 times as tall, as on a 4:3 screen (a 5x6 upscale: 1600x1200)");
    app.footer(
        "raw: 64,000 colour indices a frame (times the upscale), back to back; rgb: 3 bytes a pixel.\n"
        "ans: ANSI art, 80x25 cells of code page 437 in 16 colours (iCE), the page's lines as text,\n"
        "with a SAUCE record; --frames N: an animation of the changed cells.\n"
        "Numbers are decimal. The output is checked before recording, written under a temporary\n"
        "name beside it and put in place only when complete; a failed or interrupted run leaves\n"
        "what was there before. A replaced file keeps its permissions (and owner, where allowed);\n"
        "a symbolic link stays a link and the file it points to is replaced; a hard link is not\n"
        "followed (the name given gets the new file, the file's other names keep the old one).\n"
        "A device or FIFO is written into, never replaced. A directory of frames (png) is put in\n"
        "place as a whole: it replaces an earlier directory of frames (frame-NNNN.png only) as a\n"
        "whole; a directory holding anything else is refused.\n"
        "Example: bbstro-record --frames 240 --scale 2 --aspect --format rgb -o - | ffmpeg ...");
    app.set_version_flag("--version", "bbstro-record " BBSTRO_VERSION);
    try {
        parseUtf8CommandLine(app, argc, argv);
    } catch (const CLI::CallForHelp&) {
        // A help that cannot be written (a full disk, a closed stdout) is a failure too.
        errno = 0;
        (void)std::fputs(app.help().c_str(), stdout);  // its failure is seen by fflush and ferror
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fprintf(stderr, "bbstro-record: cannot write the help to standard output: %s\n",
                         errno ? std::strerror(errno) : "write error");
            return 1;
        }
        return 0;
    } catch (const CLI::CallForVersion&) {
        return std::fputs("bbstro-record " BBSTRO_VERSION "\n", stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const CLI::ParseError& e) {
        usageError(e.what());
    }
    if (!checked.empty()) {
        if (printBoard || !board.empty() || app.count("--output"))
            usageError("--check-board checks a file and does nothing else: give it alone");
        return checkBoardCommand(checked);
    }
    if (!startBoard(board)) return 2;
    if (printBoard) return printBoardCommand(output);
    if (app.count("--output") == 0) usageError("--output is required: give a file, a directory (png) or - (raw, rgb)");

    const bool ansi = format == "ans" || (format.empty() && extensionOf(output) == "ans");
    // Given, an option's value is read as given (an empty one is refused); not given, its default.
    const bool framesGiven = app.count("--frames") > 0, scaleGiven = app.count("--scale") > 0;
    if (ansi && (scaleGiven || aspect))
        usageError(std::string(aspect ? "--aspect" : "--scale") +
                   " does not apply to ANSI art: it is 80x25 character cells, drawn in the viewer's font");
    const long frames = wholeNumber("--frames", framesGiven ? frameCount : (ansi ? "1" : "128"), 1, MAX_FRAMES);
    const long start = wholeNumber("--start", startFrame, 1, MAX_FRAMES);
    const int scale = static_cast<int>(wholeNumber("--scale", scaleGiven ? scaleFactor : "1", 1, 64));
    if (output.empty()) usageError("--output is empty: give a file, a directory (png) or - (raw, rgb)");

    OutputRequest out;
    out.path = output;
    out.frameRate = BBSTRO_FRAME_RATE;
    out.scaleX = scale * (aspect ? 5 : 1);
    out.scaleY = scale * (aspect ? 6 : 1);
    if (SCREEN_WIDTH * out.scaleX > MAX_SIDE || SCREEN_HEIGHT * out.scaleY > MAX_SIDE)
        usageError("--scale " + std::to_string(scale) + (aspect ? " with --aspect" : "") + " makes " +
                   std::to_string(SCREEN_WIDTH * out.scaleX) + "x" + std::to_string(SCREEN_HEIGHT * out.scaleY) +
                   " pixels; at most " + std::to_string(MAX_SIDE) + " on a side");
    if (start + frames - 1 > MAX_FRAMES)
        usageError("--start " + std::to_string(start) + " with --frames " + std::to_string(frames) +
                   " ends after frame " + std::to_string(MAX_FRAMES));

    const bool toStdout = output == "-";
    const std::string extension = extensionOf(output);
    for (const char* known : {"gif", "png", "raw", "rgb", "ans"})
        if (!format.empty() && format != known && extension == known)
            usageError("--format " + format + " does not fit --output " + output + ", a ." + known + " name");
    if (format.empty()) {
        if (toStdout)
            format = "raw";
        else if (extension == "gif" || extension == "png" || extension == "raw" || extension == "rgb" ||
                 extension == "ans")
            format = extension;
        else
            usageError("--output " + output + ": cannot tell the format from its name; give --format");
    }
    out.format = format == "gif"   ? Format::GIF
                 : format == "png" ? Format::PNG
                 : format == "raw" ? Format::RAW
                 : format == "ans" ? Format::ANS
                                   : Format::RGB;
    // The SAUCE record names the board in effect (code page 437 bytes, as SAUCE has them).
    const BoardData& inEffect = boardInEffect();
    out.title = inEffect.name;
    out.author = inEffect.author ? inEffect.author : "";
    out.group = inEffect.group ? inEffect.group : "";
    out.animation = frames > 1;
    if (toStdout && (out.format == Format::GIF || out.format == Format::PNG || out.format == Format::ANS))
        usageError("--format " + format + " does not go to standard output (-o -): only raw and rgb do");
    if (toStdout && os::isTerminal(stdout))
        usageError("-o -: standard output is a terminal; pipe it into a program or a file");
    const bool endsInSeparator = output.back() == '/' || output.back() == '\\';
    if (out.format == Format::PNG) {
        out.directory = extension != "png" || endsInSeparator;
        if (!out.directory && frames > 1)
            usageError("--output " + output + " is one PNG file and holds one frame: use --frames 1, or a directory");
    } else if (!toStdout && endsInSeparator) {
        usageError("--output " + output + " is a directory; only --format png writes into a directory");
    }

    // Interrupts are caught from before the first temporary exists, so none is left behind.
    catchRecordingInterrupts();
    std::string error;
    std::unique_ptr<FrameSink> sink = openSink(out, error);
    if (os::interruptedBy()) {  // waiting for a FIFO's reader, say
        sink.reset();
        endIfInterrupted();
    }
    if (!sink) {
        (void)writeText(stderr, "bbstro-record: " + error + "\n");
        return 1;
    }
    startRecording({start, frames, os::isTerminal(stderr)}, *sink);
    runShow();
}
