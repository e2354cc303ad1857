// main.cpp -- bbstro-record: the show, frame for frame, as an animated GIF or WebP, an MP4
// video, indexed PNG frames, a raw stream of indices or 24-bit RGB (for another video
// encoder), or ANSI art for boards. The frames are the show's own, made by the same driver, tables and routines as
// on the screen. The command line is read into Options, made into a Request, checked, and
// run, in that order.
#include <CLI/CLI.hpp>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/board_in_effect.h"
#include "driver/driver.h"
#include "platform/common/utf8_command_line.h"
#include "platform/os/console.h"
#include "platform/os/files.h"
#include "platform/os/interrupts.h"
#include "platform/record/print_board.h"
#include "platform/record/record.h"
#include "platform/record/video_writer.h"
#include "platform/record/writers.h"
#include "platform/start/board_start.h"

namespace {

// Every format, once: its name for --format is also the extension that chooses it.
struct FormatName {
    const char* name;
    Format format;
    bool stream;  // may go to standard output (-o -)
};
constexpr FormatName FORMATS[] = {
    {"gif", Format::GIF, false}, {"png", Format::PNG, false},   {"raw", Format::RAW, true},  {"rgb", Format::RGB, true},
    {"ans", Format::ANS, false}, {"webp", Format::WEBP, false}, {"mp4", Format::MP4, false},
};

const FormatName* formatNamed(const std::string& name) {
    for (const FormatName& f : FORMATS)
        if (name == f.name) return &f;
    return nullptr;
}

// The names joined: ("|", "|") gives "gif|png|...", (", ", " or ") "gif, png, ... or ans".
std::string formatList(const char* between, const char* beforeLast, bool streamsOnly = false) {
    std::vector<std::string> names;
    for (const FormatName& f : FORMATS)
        if (!streamsOnly || f.stream) names.emplace_back(f.name);
    std::string list;
    for (size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? beforeLast : between) + names[i];
    return list;
}

std::string usage() {
    return "usage: bbstro-record -o PATH [--frames N] [--start N] [--format " + formatList("|", "|") +
           "] [--scale K] [--aspect] [--board FILE] [--quiet]\n"
           "       bbstro-record --print-board [--board FILE] [-o FILE] | --check-board FILE | --version";
}

constexpr long MAX_FRAMES = 100000;  // an hour of the show at 30 frames a second
constexpr int MAX_SIDE = 8192;       // pixels on a side of the output
// ANSI art is one picture to look at: frame 30 has the first page with the two lights
// apart, each lighting half of it (in frame 1 they sit together in the middle).
constexpr const char* ANSI_START = "30";

[[noreturn]] void usageError(const std::string& message) {
    (void)writeText(stderr, "bbstro-record: " + message + "\n" + usage() + "\n");
    std::exit(2);
}

// The extension of the output's file name, in lower case ("show.GIF": "gif"), or "".
// A trailing separator does not count: "x.gif/" is a .gif name (meant as a directory).
std::string extensionOf(std::string path) {
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    // A dot counts only in the last part of the path: "out.d/show" has no extension,
    // "out.d/show.gif" has "gif".
    const auto slash = path.find_last_of("/\\");
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot + 1);
    // tolower is undefined for negative values, which a plain char can hold for bytes of a UTF-8
    // name.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// A count from the command line, read as a decimal number: leading zeros are plain digits
// ("010" is 10), and a sign, a base prefix ("0x10") or anything after the digits is refused.
long wholeNumber(const std::string& option, const std::string& text, long low, long high) {
    // The minus is split off only to choose the message: "-5" is a number out of range, while "-"
    // or "+5" is not a whole number.
    const bool negative = text.size() > 1 && text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        usageError(option + " " + text + ": " + text + " is not a whole number");
    // Leading zeros go first, so that the length tested below is that of the value; "000" becomes
    // "0".
    const auto first = digits.find_first_not_of('0');
    const std::string significant = first == std::string::npos ? "0" : digits.substr(first);
    // stol throws on a number too large for long. More than nine digits therefore become high + 1,
    // which the range test refuses; this holds as long as `high` is itself below ten digits. Nine
    // digits fit even a 32-bit long.
    const long value = significant.size() > 9 ? high + 1 : std::stol(significant);
    if (negative || value < low || value > high)
        usageError(option + " " + text + ": from " + std::to_string(low) + " to " + std::to_string(high));
    return value;
}

// The command line as given: values as strings, read and checked by requestOf.
struct Options {
    std::string output, board, checked, format;
    std::string frames, start, scale;  // empty when not given
    bool printBoard = false, aspect = false, quiet = false;
    bool outputGiven = false, framesGiven = false, startGiven = false, scaleGiven = false;
};

// Reads the command line into `o`. Returns -1 to go on, or the exit status when it is done
// (the help was asked for); a command line CLI11 cannot read is a usage error.
int readOptions(int argc, char** argv, Options& o) {
    CLI::App app{
        "Records the show as an animated GIF or WebP, an MP4 video, PNG frames, ANSI art, or raw "
        "indices or RGB.",
        "bbstro-record"};
    app.add_option("-o,--output", o.output,
                   "Output file, directory (png) or - for standard output (" + formatList(", ", " or ", true) +
                       "); needed unless --print-board or --check-board")
        ->type_name("PATH");
    app.add_option("--board", o.board, "The board file to record (default: as bbstro looks for one)")
        ->type_name("FILE");
    app.add_flag("--print-board", o.printBoard,
                 "Write the board in effect as a complete, commented board file (to standard output, or -o FILE, "
                 "put in place when complete), to start from");
    app.add_option("--check-board", o.checked, "Check a board file: says FILE: the board is fine, or every fault")
        ->type_name("FILE");
    app.add_option("--frames", o.frames, "How many frames (default 128; ans: 1, more make an ANSI animation)")
        ->type_name("N");
    app.add_option(
           "--start", o.start,
           std::string("First frame written, counted from 1 as the show counts (default 1; ans: ") + ANSI_START + ")")
        ->type_name("N");
    std::vector<std::string> names;
    for (const FormatName& f : FORMATS) names.emplace_back(f.name);
    app.add_option("--format", o.format, formatList(", ", " or ") + " (default: from the output's extension)")
        ->check(CLI::IsMember(names));
    app.add_option("--scale", o.scale, "Whole-number upscaling, nearest pixel (default 1; mp4: 2)")->type_name("K");
    app.add_flag("--quiet", o.quiet, "No progress line (shown only when standard error is a terminal)");
    app.add_flag("--aspect", o.aspect, "Pixels 1.2 times as tall, as on a 4:3 screen (a 5x6 upscale: 1600x1200)");
    app.footer(
        "raw: 64,000 colour indices a frame (times the upscale), back to back; rgb: 3 bytes a pixel.\n"
        "ans: ANSI art, 80x25 cells of code page 437 in 16 colours (iCE), the page's lines as text,\n"
        "with a SAUCE record; --frames N: an animation of the changed cells.\n"
        "webp: lossless and exact, every frame the show's. mp4: H.264, yuv420p, 30 frames a second,\n"
        "the index first; x2 shown at 4:3 (sample aspect 5:6), or --aspect's 1600x1200.\n"
        "Numbers are decimal. The output is checked before recording, written under a temporary\n"
        "name beside it and put in place only when complete; a failed or interrupted run leaves\n"
        "what was there before. A replaced file keeps its permissions (and owner, where allowed);\n"
        "a symbolic link stays a link and the file it points to is replaced; a hard link is not\n"
        "followed (the name given gets the new file, the file's other names keep the old one).\n"
        "A device or FIFO is written into, never replaced (mp4 refuses both: its index goes first\n"
        "once the frames are in). A directory of frames (png) is put in place as a whole: it\n"
        "replaces an earlier directory of frames (frame-NNNN.png only) as a whole; a directory\n"
        "holding anything else is refused.\n"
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
    o.outputGiven = app.count("--output") > 0;
    o.framesGiven = app.count("--frames") > 0;
    o.startGiven = app.count("--start") > 0;
    o.scaleGiven = app.count("--scale") > 0;
    return -1;
}

enum class Command { CHECK_BOARD, PRINT_BOARD, RECORD };

// What to do. For a recording: the output, and the frames (first, count) it gets.
struct Request {
    Command command = Command::RECORD;
    std::string board;  // --board, or the file --check-board checks
    OutputRequest out;
    RecordRequest frames;
    const FormatName* format = nullptr;
    int scale = 1;  // --scale (before --aspect's 5x6)
    bool quiet = false;
};

// The format asked for, or the one the output's name says ("-": raw); a usage error when
// neither tells.
const FormatName& formatOf(const Options& o) {
    const std::string extension = extensionOf(o.output);
    const FormatName* named = formatNamed(extension);
    if (!o.format.empty()) {
        if (named && named != formatNamed(o.format))
            usageError("--format " + o.format + " does not fit --output " + o.output + ", a ." + extension + " name");
        return *formatNamed(o.format);
    }
    if (o.output == "-") return *formatNamed("raw");
    if (!named) usageError("--output " + o.output + ": cannot tell the format from its name; give --format");
    return *named;
}

// The request the options make, each value read by its rule (a usage error when one is
// broken); how they go together is checkRequest's.
Request requestOf(const Options& o) {
    Request r;
    if (!o.checked.empty()) {
        if (o.printBoard || !o.board.empty() || o.outputGiven)
            usageError("--check-board checks a file and does nothing else: give it alone");
        r.command = Command::CHECK_BOARD;
        r.board = o.checked;
        return r;
    }
    r.board = o.board;
    r.quiet = o.quiet;
    if (o.printBoard) {
        r.command = Command::PRINT_BOARD;
        r.out.path = o.output;  // empty: standard output
        return r;
    }
    if (!o.outputGiven) usageError("--output is required: give a file, a directory (png) or - (raw, rgb)");

    // An option's value given is read as given (an empty one is refused); not given, its default.
    const bool ansi = o.format == "ans" || (o.format.empty() && extensionOf(o.output) == "ans");
    if (ansi && (o.scaleGiven || o.aspect))
        usageError(std::string(o.aspect ? "--aspect" : "--scale") +
                   " does not apply to ANSI art: it is 80x25 character cells, drawn in the viewer's font");
    r.frames.count = wholeNumber("--frames", o.framesGiven ? o.frames : (ansi ? "1" : "128"), 1, MAX_FRAMES);
    r.frames.first = wholeNumber("--start", o.startGiven ? o.start : (ansi ? ANSI_START : "1"), 1, MAX_FRAMES);
    if (o.output.empty()) usageError("--output is empty: give a file, a directory (png) or - (raw, rgb)");
    // A video is x2 unless told otherwise: 4:2:0 chroma at the screen's size blurs every edge.
    const bool video = formatOf(o).format == Format::MP4;
    r.scale =
        static_cast<int>(wholeNumber("--scale", o.scaleGiven ? o.scale : (video && !o.aspect ? "2" : "1"), 1, 64));

    OutputRequest& out = r.out;
    out.path = o.output;
    out.frameRate = BBSTRO_FRAME_RATE;
    out.scaleX = r.scale * (o.aspect ? 5 : 1);
    out.scaleY = r.scale * (o.aspect ? 6 : 1);
    r.format = &formatOf(o);
    out.format = r.format->format;
    out.animation = r.frames.count > 1;
    const bool endsInSeparator = o.output.back() == '/' || o.output.back() == '\\';
    out.directory = out.format == Format::PNG && (extensionOf(o.output) != "png" || endsInSeparator);
    return r;
}

// How the values of a recording go together: the size, the last frame, standard output,
// a directory. A usage error names the first rule broken.
void checkRequest(const Request& r, const Options& o) {
    const OutputRequest& out = r.out;
    if (SCREEN_WIDTH * out.scaleX > MAX_SIDE || SCREEN_HEIGHT * out.scaleY > MAX_SIDE)
        usageError("--scale " + std::to_string(r.scale) + (o.aspect ? " with --aspect" : "") + " makes " +
                   std::to_string(SCREEN_WIDTH * out.scaleX) + "x" + std::to_string(SCREEN_HEIGHT * out.scaleY) +
                   " pixels; at most " + std::to_string(MAX_SIDE) + " on a side");
    if (out.format == Format::MP4)
        if (const std::string fault = videoSizeFault(SCREEN_WIDTH * out.scaleX, SCREEN_HEIGHT * out.scaleY);
            !fault.empty())
            usageError("--format mp4" + std::string(o.scaleGiven ? " --scale " + std::to_string(r.scale) : "") +
                       (o.aspect ? " --aspect" : "") + ": " + fault);
    if (r.frames.first + r.frames.count - 1 > MAX_FRAMES)
        usageError("--start " + std::to_string(r.frames.first) + " with --frames " + std::to_string(r.frames.count) +
                   " ends after frame " + std::to_string(MAX_FRAMES));
    const FormatName& format = *r.format;
    const bool toStdout = out.path == "-";
    if (toStdout && !format.stream)
        usageError(std::string("--format ") + format.name + " does not go to standard output (-o -): only " +
                   formatList(", ", " and ", true) + " do");
    if (toStdout && os::isTerminal(stdout))
        usageError("-o -: standard output is a terminal; pipe it into a program or a file");
    const bool endsInSeparator = out.path.back() == '/' || out.path.back() == '\\';
    if (out.format == Format::PNG) {
        if (!out.directory && r.frames.count > 1)
            usageError("--output " + out.path + " is one PNG file and holds one frame: use --frames 1, or a directory");
    } else if (!toStdout && endsInSeparator) {
        usageError("--output " + out.path + " is a directory; only --format png writes into a directory");
    }
}

// Records the show into the output: returns only on a failure to start; the show's own
// end (a key after the last frame) ends the program.
int recordShow(Request r) {
    // The SAUCE record names the board in effect (code page 437 bytes, as SAUCE has them).
    const BoardData& inEffect = boardInEffect();
    r.out.title = inEffect.name;
    r.out.author = inEffect.author ? inEffect.author : "";
    r.out.group = inEffect.group ? inEffect.group : "";
    // Interrupts are caught from before the first temporary exists, so none is left behind.
    catchRecordingInterrupts();
    std::string error;
    std::unique_ptr<FrameSink> sink = openSink(r.out, error);
    if (os::interruptedBy()) {  // waiting for a FIFO's reader, say
        sink.reset();
        endIfInterrupted();
    }
    if (!sink) {
        (void)writeText(stderr, "bbstro-record: " + error + "\n");
        return 1;
    }
    r.frames.progress = !r.quiet && os::isTerminal(stderr);
    startRecording(r.frames, *sink);
    runShow();
}

int run(const Request& r) {
    if (r.command == Command::CHECK_BOARD) return checkBoardCommand(r.board);
    if (!startBoard(r.board)) return 2;
    if (r.command == Command::PRINT_BOARD) return printBoardCommand(r.out.path);
    return recordShow(r);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const int status = readOptions(argc, argv, options); status >= 0) return status;
    const Request request = requestOf(options);
    if (request.command == Command::RECORD) checkRequest(request, options);
    return run(request);
}
