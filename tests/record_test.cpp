// record_test.cpp -- bbstro-record run as a program: what it writes, decoded with giflib
// and libpng, against the frames the show computes in-process; its errors; and that a
// failed run loses nothing.
#include <dirent.h>
#include <fcntl.h>
#include <gif_lib.h>
#include <png.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <thread>

#include "driver/driver.h"
#include "platform/null/null_platform.h"
#include "platform/os/files.h"
#include "platform/record/output_files.h"
#include "platform/record/writers.h"
#include "reference/reference_show.h"
#include "show_fixtures.h"
#include "tables/palette.h"

namespace {

struct ToolRun {
    int status = -1;  // the exit status; -N for a death by signal N (never mistaken for exit(128 + N))
    std::string out, err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

constexpr const char* CLOSED = "<closed>";  // as stdoutPath: standard output closed

// Starts bbstro-record with the arguments in `dir`; stdout to `stdoutPath` when given;
// its stderr goes to dir/.stderr.
pid_t startRecord(const std::vector<std::string>& args, const std::string& dir, const std::string& stdoutPath = "",
                  long fileSizeLimit = 0, int ignoredSignal = 0) {
    const std::string outFile = dir + "/.stdout", errFile = dir + "/.stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(99);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        if (stdoutPath == CLOSED) {
            close(1);
        } else {
            const int out =
                open((stdoutPath.empty() ? outFile : stdoutPath).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
        }
        if (fileSizeLimit) {
            rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        umask(022);
        for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(number, SIG_DFL);  // not a shell's SIG_IGN
        if (ignoredSignal) signal(ignoredSignal, SIG_IGN);
        std::vector<char*> argv = {const_cast<char*>(BBSTRO_RECORD)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(BBSTRO_RECORD, argv.data());
        _exit(98);
    }
    return pid;
}

// Waits for a run of startRecord.
ToolRun finishRecord(pid_t pid, const std::string& dir, const std::string& stdoutPath = "") {
    const std::string outFile = dir + "/.stdout", errFile = dir + "/.stderr";
    ToolRun r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    if (stdoutPath.empty()) r.out = slurp(outFile);
    r.err = slurp(errFile);
    unlink(outFile.c_str());
    unlink(errFile.c_str());
    return r;
}

// Runs bbstro-record with the arguments in `dir`; stdout to `stdoutPath` when given.
ToolRun record(const std::vector<std::string>& args, const std::string& dir, const std::string& stdoutPath = "",
               long fileSizeLimit = 0) {
    return finishRecord(startRecord(args, dir, stdoutPath, fileSizeLimit), dir, stdoutPath);
}

struct TempDir {
    std::string path;
    TempDir() {
        char name[] = "/tmp/bbstro-record-test-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        DIR* d = opendir(path.c_str());
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' || (std::string(e->d_name) != "." && std::string(e->d_name) != ".."))
                names.push_back(e->d_name);
        closedir(d);
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The show's palette as 8-bit channels: base table, then the two text colours.
std::array<uint8_t, 768> expectedPalette() {
    std::array<uint8_t, 768> p;
    for (int i = 0; i < 768; ++i) {
        int v = basePalette[i];
        if (i >= 3 * 254) v = i < 3 * 255 ? 16 : 63;
        p[i] = static_cast<uint8_t>((v << 2) | (v >> 4));
    }
    return p;
}

// Every sx x sy block of `pixels` (w = 320 sx wide) is the source pixel of frame n.
void expectScaledFrame(const uint8_t* pixels, int sx, int sy, long n) {
    const Surface& f = showFrame(n);
    const int w = 320 * sx;
    for (int y = 0; y < 200 * sy; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(pixels[static_cast<size_t>(y) * w + x], f[(y / sy) * 320 + x / sx])
                << "frame " << n << " at " << x << "," << y;
}

// A GIF decoded as a viewer shows it: every image drawn over the canvas as GIF89a says
// (its rectangle, its transparent index, then its disposal), the canvas kept after each.
struct GifFrames {
    std::string header;  // "GIF87a" or "GIF89a"
    int width = 0, height = 0;
    std::vector<uint8_t> palette;             // the global colour table, R, G, B
    std::vector<std::vector<uint8_t>> shown;  // the canvas after each image
    std::vector<GraphicsControlBlock> control;
    std::vector<GifImageDesc> images;
    bool localTables = false;
    bool loops = false;
};

GifFrames decodeGif(const std::string& path) {
    GifFrames g;
    g.header = slurp(path).substr(0, 6);
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    EXPECT_NE(gif, nullptr) << path;
    if (!gif) return g;
    EXPECT_EQ(DGifSlurp(gif), GIF_OK) << path;
    g.width = gif->SWidth;
    g.height = gif->SHeight;
    if (gif->SColorMap)
        for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
            const GifColorType& c = gif->SColorMap->Colors[i];
            g.palette.insert(g.palette.end(), {c.Red, c.Green, c.Blue});
        }
    std::vector<uint8_t> canvas(static_cast<size_t>(g.width) * g.height, gif->SBackGroundColor);
    for (int k = 0; k < gif->ImageCount; ++k) {
        const SavedImage& image = gif->SavedImages[k];
        const GifImageDesc& d = image.ImageDesc;
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        DGifSavedExtensionToGCB(gif, k, &gcb);
        g.control.push_back(gcb);
        g.images.push_back(d);
        g.localTables = g.localTables || d.ColorMap != nullptr;
        EXPECT_FALSE(d.Interlace);
        const std::vector<uint8_t> before = canvas;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int v = image.RasterBits[static_cast<size_t>(y) * d.Width + x];
                if (v == gcb.TransparentColor || d.Left + x >= g.width || d.Top + y >= g.height) continue;
                canvas[static_cast<size_t>(d.Top + y) * g.width + d.Left + x] = static_cast<uint8_t>(v);
            }
        g.shown.push_back(canvas);
        if (gcb.DisposalMode == DISPOSE_BACKGROUND)
            for (int y = d.Top; y < std::min(d.Top + d.Height, g.height); ++y)
                for (int x = d.Left; x < std::min(d.Left + d.Width, g.width); ++x)
                    canvas[static_cast<size_t>(y) * g.width + x] = static_cast<uint8_t>(gif->SBackGroundColor);
        if (gcb.DisposalMode == DISPOSE_PREVIOUS) canvas = before;
    }
    for (int e = 0; gif->ImageCount && e + 1 < gif->SavedImages[0].ExtensionBlockCount; ++e) {
        const ExtensionBlock& b = gif->SavedImages[0].ExtensionBlocks[e];
        if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 && !std::memcmp(b.Bytes, "NETSCAPE2.0", 11)) {
            const ExtensionBlock& sub = gif->SavedImages[0].ExtensionBlocks[e + 1];
            g.loops = sub.ByteCount == 3 && sub.Bytes[0] == 1 && sub.Bytes[1] == 0 && sub.Bytes[2] == 0;
        }
    }
    DGifCloseFile(gif, &error);
    return g;
}

// The rectangle where two frames differ: left, top, width, height.
std::array<int, 4> changedBox(const Surface& a, const Surface& b) {
    int left = 320, top = 200, right = 0, bottom = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (a[y * 320 + x] != b[y * 320 + x]) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = y + 1;
            }
    return {left, top, right - left, bottom - top};
}

TEST(Record, GifHoldsTheShowsFramesPaletteLoopAndRhythm) {
    TempDir dir;
    const ToolRun r = record({"--frames", "30", "--start", "50", "-o", "show.gif"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");  // stderr is not a terminal: no progress line
    EXPECT_EQ(dir.files(), std::vector<std::string>{"show.gif"});
    struct stat st;
    stat((dir.path + "/show.gif").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    const GifFrames gif = decodeGif(dir.path + "/show.gif");
    EXPECT_EQ(gif.header, "GIF89a");  // it has extensions: delays, transparency, looping
    ASSERT_EQ(gif.shown.size(), 30u);
    EXPECT_EQ(gif.width, 320);
    EXPECT_EQ(gif.height, 200);
    const auto palette = expectedPalette();
    EXPECT_EQ(gif.palette, std::vector<uint8_t>(palette.begin(), palette.end()));
    EXPECT_FALSE(gif.localTables);
    int delays = 0;
    std::vector<int> each;
    for (size_t k = 0; k < gif.shown.size(); ++k) {
        expectScaledFrame(gif.shown[k].data(), 1, 1, 50 + static_cast<long>(k));  // frame 64 turns the page
        delays += gif.control[k].DelayTime;
        each.push_back(gif.control[k].DelayTime);
        if (k == 0) continue;
        // Each later frame is only the rectangle that changed, over the one before.
        const auto box = changedBox(showFrame(49 + static_cast<long>(k)), showFrame(50 + static_cast<long>(k)));
        const GifImageDesc& d = gif.images[k];
        EXPECT_EQ((std::array<int, 4>{d.Left, d.Top, d.Width, d.Height}), box) << "frame " << 50 + k;
        EXPECT_EQ(gif.control[k].DisposalMode, DISPOSE_DO_NOT);
        EXPECT_NE(gif.control[k].TransparentColor, NO_TRANSPARENT_COLOR);
    }
    EXPECT_EQ(gif.images[0].Width, 320);
    EXPECT_EQ(gif.images[0].Height, 200);
    EXPECT_EQ(delays, 100);  // 30 frames at 30 frames a second: one second
    EXPECT_EQ(std::vector<int>(each.begin(), each.begin() + 6), (std::vector<int>{3, 3, 4, 3, 3, 4}));
    EXPECT_TRUE(gif.loops);

    // Upscaled, the rectangles are upscaled with the frames.
    const ToolRun scaled = record({"--frames", "3", "--start", "119", "--scale", "2", "-o", "big.gif"}, dir.path);
    ASSERT_EQ(scaled.status, 0) << scaled.err;
    const GifFrames big = decodeGif(dir.path + "/big.gif");
    ASSERT_EQ(big.shown.size(), 3u);
    EXPECT_EQ(big.width, 640);
    for (size_t k = 0; k < big.shown.size(); ++k)
        expectScaledFrame(big.shown[k].data(), 2, 2, 119 + static_cast<long>(k));
}

// The GIF writer on frames the show never makes: one that changes nothing, one whose changed
// pixels take every index (so none is left to mark the unchanged ones), a change in the last
// pixel alone, and a scale that is not square.
TEST(Record, GifWriterEdgeFrames) {
    TempDir dir;
    std::vector<Surface> frames(5);
    for (int i = 0; i < SURFACE_SIZE; ++i) frames[0][i] = static_cast<uint8_t>(i % 320 * 3 + i / 320 * 5);
    for (int i = 0; i < 256; ++i) frames[0][2000 + i] = static_cast<uint8_t>(i + 1);
    frames[1] = frames[0];
    frames[2] = frames[1];
    for (int i = 0; i < 256; ++i) frames[2][2000 + i] = static_cast<uint8_t>(i);
    frames[3] = frames[2];
    frames[3][SURFACE_SIZE - 1] ^= 0x55;
    frames[4] = frames[3];
    frames[4][0] = frames[4][SURFACE_SIZE - 1];  // both corners: the whole screen
    frames[4][SURFACE_SIZE - 1] = 9;
    ColourRegisters colours;
    for (int i = 0; i < 768; ++i) colours.level[i] = static_cast<uint8_t>(i * 5 % 64);
    OutputRequest request;
    request.path = dir.path + "/edge.gif";
    request.scaleX = 2;
    request.scaleY = 3;
    std::string error;
    auto sink = openSink(request, error);
    ASSERT_NE(sink, nullptr) << error;
    for (size_t k = 0; k < frames.size(); ++k) ASSERT_TRUE(sink->frame(static_cast<long>(k + 1), frames[k], colours));
    ASSERT_TRUE(sink->finish()) << sink->error();
    const GifFrames gif = decodeGif(request.path);
    ASSERT_EQ(gif.shown.size(), frames.size());
    EXPECT_EQ(gif.header, "GIF89a");
    for (size_t k = 0; k < frames.size(); ++k)
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 640; ++x)
                ASSERT_EQ(gif.shown[k][static_cast<size_t>(y) * 640 + x], frames[k][(y / 3) * 320 + x / 2])
                    << "frame " << k << " at " << x << "," << y;
    EXPECT_EQ(gif.images[1].Width * gif.images[1].Height, 6);  // one pixel, 2 x 3, transparent
    EXPECT_EQ(gif.control[2].TransparentColor, NO_TRANSPARENT_COLOR);
    EXPECT_EQ((std::array<int, 4>{gif.images[3].Left, gif.images[3].Top, gif.images[3].Width, gif.images[3].Height}),
              (std::array<int, 4>{638, 597, 2, 3}));
    EXPECT_EQ(gif.images[4].Width, 640);
}

struct Png {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;
};

struct PngBytes {
    std::string data;
    size_t at = 0;
};

void readBytes(png_structp png, png_bytep out, size_t n) {
    auto* in = static_cast<PngBytes*>(png_get_io_ptr(png));
    if (in->at + n > in->data.size()) png_error(png, "short file");
    std::memcpy(out, in->data.data() + in->at, n);
    in->at += n;
}

Png readPng(const std::string& path) {
    Png p;
    PngBytes in{slurp(path)};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Png{};
    }
    png_set_read_fn(png, &in, readBytes);
    png_read_info(png, info);
    EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png_get_bit_depth(png, info), 8);
    p.width = static_cast<int>(png_get_image_width(png, info));
    p.height = static_cast<int>(png_get_image_height(png, info));
    png_colorp colours;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    for (int i = 0; i < count; ++i)
        p.palette.insert(p.palette.end(), {colours[i].red, colours[i].green, colours[i].blue});
    p.pixels.resize(static_cast<size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; ++y) png_read_row(png, &p.pixels[static_cast<size_t>(y) * p.width], nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return p;
}

TEST(Record, PngFramesIntoADirectoryOrOneFile) {
    TempDir dir;
    ToolRun r = record({"--frames", "3", "--start", "63", "--format", "png", "-o", "frames"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto palette = expectedPalette();
    for (long n : {63, 64, 65}) {
        char name[64];
        std::snprintf(name, sizeof name, "/frames/frame-%04ld.png", n);
        const Png p = readPng(dir.path + name);
        ASSERT_EQ(p.width, 320) << name;
        ASSERT_EQ(p.height, 200);
        EXPECT_EQ(p.palette, std::vector<uint8_t>(palette.begin(), palette.end()));
        expectScaledFrame(p.pixels.data(), 1, 1, n);
    }
    r = record({"--frames", "1", "--start", "7", "--scale", "2", "--aspect", "-o", "still.png"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    const Png p = readPng(dir.path + "/still.png");
    ASSERT_EQ(p.width, 3200);  // 2 x 5 wide, 2 x 6 tall: still 4:3
    ASSERT_EQ(p.height, 2400);
    expectScaledFrame(p.pixels.data(), 10, 12, 7);
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"frames", "still.png"}));
}

// The zlib stream of a PNG file: its IDAT chunks' data, joined.
std::string idatStream(const std::string& file) {
    std::string stream;
    for (size_t at = 8; at + 12 <= file.size();) {
        const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(file[at + i])); };
        const uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        if (file.compare(at + 4, 4, "IDAT") == 0) stream += file.substr(at + 8, length);
        at += 12 + length;
    }
    return stream;
}

std::string inflated(const std::string& stream) {
    std::string data(1 << 24, '\0');
    uLongf size = data.size();
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(data.data()), &size, reinterpret_cast<const Bytef*>(stream.data()),
                         stream.size()),
              Z_OK);
    data.resize(size);
    return data;
}

// What zlib makes of `data` at `level`, with libpng's other settings for unfiltered rows.
std::string deflated(const std::string& data, int level) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The settings chosen for speed are the ones in the file: every row unfiltered (filter
// byte 0), and the stream as zlib's level 4 makes it -- not another level's, which would
// decode alike.
TEST(Record, PngRowsAreUnfilteredAndDeflatedAtLevelFour) {
    TempDir dir;
    const ToolRun r = record({"--frames", "1", "--start", "90", "--scale", "2", "-o", "still.png"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string stream = idatStream(slurp(dir.path + "/still.png"));
    const std::string rows = inflated(stream);
    constexpr size_t WIDTH = 640, HEIGHT = 400;
    ASSERT_EQ(rows.size(), HEIGHT * (1 + WIDTH));
    const Surface& frame = showFrame(90);
    for (size_t y = 0; y < HEIGHT; ++y) {
        ASSERT_EQ(rows[y * (1 + WIDTH)], 0) << "row " << y << "'s filter";
        for (size_t x = 0; x < WIDTH; x += 2)
            ASSERT_EQ(static_cast<uint8_t>(rows[y * (1 + WIDTH) + 1 + x]), frame[y / 2 * 320 + x / 2]);
    }
    EXPECT_TRUE(stream == deflated(rows, 4)) << "not level 4's stream";
    for (int other : {3, 5, 6})
        EXPECT_FALSE(stream == deflated(rows, other)) << "level " << other << " makes the same stream: no check";
}

// An earlier set is what the recorder itself names so: "frame-", four digits or more,
// ".png", in those letters. A directory holding any other name is not replaced.
TEST(Record, OnlyTheRecordersOwnNamesAreFrames) {
    const std::pair<const char*, bool> cases[] = {
        {"frame-0001.png", true},   {"frame-9999.png", true},   {"frame-100000.png", true}, {"frame-123.png", false},
        {"frame-.png", false},      {"frame-00a1.png", false},  {"frame-0001.PNG", false},  {"Frame-0001.png", false},
        {"frame-0001.png~", false}, {".frame-0001.png", false}, {"frame-+001.png", false},  {"frame-0001.gif", false},
    };
    for (const auto& [name, frame] : cases) EXPECT_EQ(isFrameName(name), frame) << name;
}

TEST(Record, RawAndRgbStreamsByteForByte) {
    TempDir dir;
    // raw to standard output: frames 118..123 (the lights' revolution wraps at 121).
    ToolRun r = record({"--frames", "6", "--start", "118", "-o", "-"}, dir.path, dir.path + "/stream");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string raw = slurp(dir.path + "/stream");
    ASSERT_EQ(raw.size(), 6u * 64000);
    for (int k = 0; k < 6; ++k)
        expectScaledFrame(reinterpret_cast<const uint8_t*>(raw.data()) + k * 64000, 1, 1, 118 + k);

    // rgb to a file, upscaled 2 x 1 and with the 4:3 aspect.
    r = record({"--frames", "2", "--scale", "1", "--aspect", "-o", "clip.rgb"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string rgb = slurp(dir.path + "/clip.rgb");
    ASSERT_EQ(rgb.size(), 2u * 1600 * 1200 * 3);
    const auto palette = expectedPalette();
    for (int k = 0; k < 2; ++k) {
        const Surface& f = showFrame(1 + k);
        for (int y = 0; y < 1200; y += 7)
            for (int x = 0; x < 1600; x += 3) {
                const size_t at = (static_cast<size_t>(k) * 1600 * 1200 + static_cast<size_t>(y) * 1600 + x) * 3;
                const int index = f[(y / 6) * 320 + x / 5];
                ASSERT_EQ(static_cast<uint8_t>(rgb[at]), palette[3 * index]);
                ASSERT_EQ(static_cast<uint8_t>(rgb[at + 1]), palette[3 * index + 1]);
                ASSERT_EQ(static_cast<uint8_t>(rgb[at + 2]), palette[3 * index + 2]);
            }
    }
    r = record({"--frames", "1", "--scale", "3", "--format", "raw", "-o", "three.bin"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string three = slurp(dir.path + "/three.bin");
    ASSERT_EQ(three.size(), 960u * 600);
    expectScaledFrame(reinterpret_cast<const uint8_t*>(three.data()), 3, 3, 1);
}

TEST(Record, BadCommandLinesNameTheOptionAndExit2) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {{"-o", "x.gif", "--frames", "0"}, "--frames"},
        {{"-o", "x.gif", "--frames", "-3"}, "--frames"},
        {{"-o", "x.gif", "--frames", "many"}, "--frames"},
        {{"-o", "x.gif", "--frames", "100001"}, "--frames"},
        {{"-o", "x.gif", "--frames"}, "--frames"},
        {{"-o", "x.gif", "--start", "0"}, "--start"},
        {{"-o", "x.gif", "--start", "99999", "--frames", "5"}, "--start"},
        {{"-o", "x.gif", "--scale", "0"}, "--scale"},
        {{"-o", "x.gif", "--scale", "26"}, "--scale"},
        {{"-o", "x.gif", "--scale", "6", "--aspect"}, "--scale"},
        {{"-o", "x.gif", "--format", "bmp"}, "--format"},
        {{"-o", "x.gif", "--colour"}, "--colour"},
        {{"--frames", "3"}, "--output"},
        {{"-o", "x.png", "--frames", "2"}, "--output"},
        {{"-o", "x.avi"}, "--output"},
        {{"-o", "-", "--format", "gif"}, "--format"},
        {{"-o", "show.gif", "--format", "png"}, "--format"},
        {{"-o", "show.GIF", "--format", "png"}, "--format"},
        {{"-o", "Frames.PNG", "--frames", "2"}, "--output"},
        {{"-o", "x.gif/"}, "x.gif/ is a directory"},
        {{"-o", ""}, "--output is empty"},
        {{"-o", "x.gif", "--frames", "5abc"}, "--frames 5abc: 5abc is not a whole number"},
        {{"-o", "x.gif", "--frames", "0x10"}, "0x10 is not a whole number"},
        {{"-o", "x.gif", "--start", "1e3"}, "--start 1e3: 1e3 is not a whole number"},
        {{"-o", "x.gif", "--scale", "+2"}, "--scale +2: +2 is not a whole number"},
        {{"-o", "x.gif", "--frames", " 5"}, "not a whole number"},
        {{"-o", "x.gif", "--frames", "99999999999999999999"}, "--frames"},
        {{"-o", "x.gif", "--start", "100000", "--frames", "2"}, "--start"},
        {{"-o", "x.ans", "--scale", "2"}, "--scale does not apply to ANSI art"},
        {{"-o", "x.ans", "--scale", "1"}, "--scale does not apply to ANSI art"},
        {{"-o", "x.gif", "--frames", ""}, "--frames :  is not a whole number"},
        {{"-o", "x.ans", "--frames", ""}, "--frames :  is not a whole number"},
        {{"-o", "x.ANS", "--aspect"}, "--aspect does not apply to ANSI art"},
        {{"-o", "-", "--format", "ans"}, "--format ans does not go to standard output"},
        {{"-o", "x.ans", "--format", "gif"}, "--format gif does not fit --output x.ans"},
        {{"-o", "art/", "--format", "ans"}, "art/ is a directory"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const ToolRun r = record(c.args, dir.path);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage: bbstro-record"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(dir.files().empty());
    const ToolRun help = record({"--help"}, dir.path);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--frames"), std::string::npos);
    // A help nobody can read is a failure: a full disk, a closed standard output.
    for (const std::string& to : {std::string("/dev/full"), std::string(CLOSED)}) {
        const ToolRun lost = record({"--help"}, dir.path, to);
        EXPECT_EQ(lost.status, 1) << to;
        EXPECT_NE(lost.err.find("cannot write the help"), std::string::npos) << to << ": " << lost.err;
    }
}

// Numbers are decimal, and each limit's edge is inside it: such a run is not refused (it
// stops at its missing directory instead, once the command line has passed).
TEST(Record, NumbersAreDecimalAndEveryLimitsEdgeIsAllowed) {
    TempDir dir;
    const std::vector<std::string> edges[] = {
        {"--frames", "100000"},
        {"--start", "100000", "--frames", "1"},
        {"--start", "99999", "--frames", "2"},
        {"--frames", "000100000"},
        {"--scale", "25"},
        {"--scale", "5", "--aspect"},
    };
    for (std::vector<std::string> args : edges) {
        args.insert(args.end(), {"-o", "missing/x.gif"});
        const ToolRun r = record(args, dir.path);
        EXPECT_EQ(r.status, 1) << args[0] << " " << args[1] << ": " << r.err;
        EXPECT_NE(r.err.find("missing"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("usage:"), std::string::npos) << r.err;
    }
    // "010" is ten, not eight.
    const ToolRun r = record({"--frames", "010", "--start", "0118", "-o", "-"}, dir.path, dir.path + "/stream");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string raw = slurp(dir.path + "/stream");
    ASSERT_EQ(raw.size(), 10u * 64000);
    expectScaledFrame(reinterpret_cast<const uint8_t*>(raw.data()) + 9 * 64000, 1, 1, 127);
}

TEST(Record, ExtensionsMatchWithoutRegardToCase) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string begins;
        size_t size;  // 0: any
    };
    const Case cases[] = {
        {"SHOW.Gif", "GIF8", 0}, {"still.PNG", "\x89PNG", 0}, {"clip.RGB", "", 3 * 64000},
        {"clip.Raw", "", 64000}, {"ART.Ans", "\x1b[0m", 0},
    };
    for (const Case& c : cases) {
        const ToolRun r = record({"--frames", "1", "-o", c.name}, dir.path);
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
        const std::string written = slurp(dir.path + "/" + c.name);
        EXPECT_EQ(written.compare(0, c.begins.size(), c.begins), 0) << c.name;
        if (c.size) {
            EXPECT_EQ(written.size(), c.size) << c.name;
        }
    }
}

// What a child on a pseudo-terminal wrote there until it ended, and its wait status; the
// terminal is closed after.
struct TerminalRun {
    int status = 0;
    std::string seen;
};

TerminalRun readToTheEnd(pid_t pid, int terminal) {
    TerminalRun run;
    char buffer[4096];
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) run.seen.append(buffer, static_cast<size_t>(n));
    waitpid(pid, &run.status, 0);
    close(terminal);
    return run;
}

// Raw frames onto a terminal would bury it in bytes: refused before any is written.
TEST(Record, StandardOutputOntoATerminalIsRefused) {
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        execl(BBSTRO_RECORD, BBSTRO_RECORD, "--frames", "3", "-o", "-", static_cast<char*>(nullptr));
        _exit(98);
    }
    const auto [status, seen] = readToTheEnd(pid, terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << seen;
    EXPECT_NE(seen.find("standard output is a terminal"), std::string::npos) << seen;
    EXPECT_LT(seen.size(), 1000u);  // the message, not frames
}

// Nor through a name that leads to one: a terminal is a device, but not one to fill with
// frames.
TEST(Record, ATerminalByNameIsRefused) {
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        execl(BBSTRO_RECORD, BBSTRO_RECORD, "--frames", "3", "--format", "raw", "-o", "/dev/stdout",
              static_cast<char*>(nullptr));
        _exit(98);
    }
    const auto [status, seen] = readToTheEnd(pid, terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << seen;
    EXPECT_NE(seen.find("cannot write /dev/stdout: it is a terminal"), std::string::npos) << seen;
    EXPECT_LT(seen.size(), 1000u);
}

// With stderr on a terminal, a progress line: frames done, of how many, frames per second.
TEST(Record, ProgressLineOnATerminal) {
    TempDir dir;
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        const int out = open((dir.path + "/frames.raw").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        execl(BBSTRO_RECORD, BBSTRO_RECORD, "--frames", "40", "-o", "-", static_cast<char*>(nullptr));
        _exit(98);
    }
    const auto [status, seen] = readToTheEnd(pid, terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
    EXPECT_NE(seen.find("frame 40 of 40"), std::string::npos) << seen;
    EXPECT_NE(seen.find("frames/s"), std::string::npos) << seen;
}

void put(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

unsigned modeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Everything under `root` (but the runner's .stdout and .stderr): each name with its
// type, permission bits and contents or link target.
std::map<std::string, std::string> snapshot(const std::string& root, const std::string& under = "") {
    std::map<std::string, std::string> seen;
    DIR* d = opendir((root + under).c_str());
    if (!d) return seen;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || (under.empty() && (name == ".stdout" || name == ".stderr"))) continue;
        const std::string rel = under + "/" + name, full = root + rel;
        struct stat st;
        lstat(full.c_str(), &st);
        std::string what = std::to_string(st.st_mode);
        if (S_ISREG(st.st_mode)) what += " " + slurp(full);
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = readlink(full.c_str(), target, sizeof target);
            what += " -> " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
        }
        seen[rel] = what;
        if (S_ISDIR(st.st_mode)) seen.merge(snapshot(root, rel));
    }
    closedir(d);
    return seen;
}

// What every failure case starts from: earlier output of each kind, and things that are
// not output at all.
void earlierOutput(const std::string& dir) {
    put(dir + "/show.gif", "the old show");
    chmod((dir + "/show.gif").c_str(), 0600);
    put(dir + "/still.png", "the old still");
    ASSERT_EQ(mkdir((dir + "/frames").c_str(), 0750), 0);
    put(dir + "/frames/frame-0001.png", "old frame");
    ASSERT_EQ(mkdir((dir + "/mixed").c_str(), 0755), 0);
    put(dir + "/mixed/frame-0001.png", "old frame");
    put(dir + "/mixed/notes.txt", "a sysop's notes");
    ASSERT_EQ(mkdir((dir + "/lookalike").c_str(), 0755), 0);
    put(dir + "/lookalike/frame-copy.png", "not one of ours");
    ASSERT_EQ(mkdir((dir + "/subdirectory").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/subdirectory/frame-0002.png").c_str(), 0755), 0);
    put(dir + "/plain", "a plain file");
    ASSERT_EQ(mkdir((dir + "/dir.gif").c_str(), 0755), 0);
}

off_t sizeOfRecording(const std::vector<std::string>& args, const std::string& name) {
    TempDir dir;
    std::vector<std::string> all = args;
    all.insert(all.end(), {"-o", name});
    EXPECT_EQ(record(all, dir.path).status, 0);
    struct stat st;
    return stat((dir.path + "/" + name).c_str(), &st) == 0 ? st.st_size : 0;
}

// Each way a run can fail: what it says, and that it leaves exactly what was there before:
// no temporary, no half-written file, no earlier output damaged or gone. The checks that
// can be made before recording are made then (a long run under a small file size limit
// would fail with another message).
TEST(Record, EachFailureSaysWhyAndLeavesWhatWasThere) {
    const off_t gifSize = sizeOfRecording({"--frames", "30"}, "x.gif");
    const off_t pngSize = sizeOfRecording({"--frames", "1", "--start", "70"}, "x.png");
    const std::string tooLong = std::string(252, 'n') + ".gif";  // 256 bytes
    const TempDir elsewhere;  // for a standard output that is a file outside the run's directory
    const std::string stdoutFile = elsewhere.path + "/out.raw";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        off_t limit;  // a file size limit in bytes (0: none)
        std::vector<std::string> says;
        std::string stdoutTo = "";
    };
    const Case cases[] = {
        {"the disk fills up half way",
         {"--frames", "60", "-o", "show.gif"},
         200000,
         {"cannot write show.gif: File too large"}},
        {"only the final flush fails",
         {"--frames", "30", "-o", "show.gif"},
         gifSize - 1,
         {"cannot write show.gif: File too large"}},
        {"a single PNG's final flush fails",
         {"--frames", "1", "--start", "70", "-o", "still.png"},
         pngSize - 1,
         {"cannot write still.png: File too large"}},
        {"an ANSI file does not fit",
         {"--start", "30", "-o", "art.ans"},
         2000,
         {"cannot write art.ans: File too large"}},
        {"a new file's last frame does not fit",
         {"--frames", "2", "-o", "clip.rgb"},
         2 * 192000 - 1,
         {"cannot write clip.rgb"}},
        {"a frame file does not fit",
         {"--frames", "60", "--format", "png", "-o", "frames"},
         20000,
         {"cannot write frames/frame-00", ".png: File too large"}},
        {"no such directory",
         {"--frames", "100000", "-o", "missing/show.gif"},
         1000000,
         {"cannot write missing/show.gif: its directory missing does not exist"}},
        {"a file where its directory should be",
         {"--frames", "100000", "-o", "plain/show.gif"},
         1000000,
         {"cannot write plain/show.gif: Not a directory"}},
        {"a directory for one file",
         {"--frames", "100000", "-o", "dir.gif"},
         1000000,
         {"cannot write dir.gif: it is a directory"}},
        {"a name too long", {"--frames", "100000", "-o", tooLong}, 1000000, {"File name too long"}},
        {"frames onto a file",
         {"--frames", "100000", "--format", "png", "-o", "plain"},
         1000000,
         {"cannot write frames into plain: it is not a directory"}},
        {"frames into a directory of other things",
         {"--frames", "100000", "--format", "png", "-o", "mixed"},
         1000000,
         {"cannot write frames into mixed: it holds notes.txt"}},
        {"frames into a directory of things named like frames",
         {"--frames", "100000", "--format", "png", "-o", "lookalike"},
         1000000,
         {"cannot write frames into lookalike: it holds frame-copy.png"}},
        {"frames into a directory that holds a directory",
         {"--frames", "100000", "--format", "png", "-o", "subdirectory"},
         1000000,
         {"cannot write frames into subdirectory: it holds frame-0002.png"}},
        {"frames where their directory's directory is missing",
         {"--frames", "100000", "--format", "png", "-o", "missing/frames"},
         1000000,
         {"its directory missing does not exist"}},
        {"a full standard output",
         {"--frames", "3", "-o", "-"},
         0,
         {"cannot write standard output: No space left"},
         "/dev/full"},
        {"only standard output's final flush fails",  // whole blocks of the frame go out, its tail at the end
         {"--frames", "1", "--format", "raw", "-o", "-"},
         61440,
         {"cannot write standard output: File too large"},
         stdoutFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        earlierOutput(dir.path);
        const auto before = snapshot(dir.path);
        const ToolRun r = record(c.args, dir.path, c.stdoutTo, c.limit);
        EXPECT_EQ(r.status, 1) << r.err;
        for (const std::string& words : c.says) EXPECT_NE(r.err.find(words), std::string::npos) << r.err;
        EXPECT_EQ(snapshot(dir.path), before);
    }
}

// The name of a run's temporary in `dir` once it is there (the run is then under way), or
// "" when the run ended without one or none came within ten seconds.
std::string temporaryOf(const TempDir& dir, pid_t pid) {
    for (int i = 0; i < 2000; ++i) {
        for (const std::string& name : dir.files())
            if (name.rfind(".bbstro-record-", 0) == 0) return name;
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "";
}

// An interrupt -- Ctrl+C, kill, the terminal closing, Ctrl+\ -- at any moment of a run:
// the earlier output stays, the temporaries go, and the process dies of the signal.
TEST(Record, AnInterruptLeavesWhatWasThere) {
    struct Signal {
        int number;
        const char* name;
        int status;  // dies of the signal; SIGQUIT: exits 128 + N, no core of a program that has cleaned up
    };
    const Signal signals[] = {
        {SIGINT, "SIGINT", -SIGINT},
        {SIGTERM, "SIGTERM", -SIGTERM},
        {SIGHUP, "SIGHUP", -SIGHUP},
        {SIGQUIT, "SIGQUIT", 128 + SIGQUIT},
    };
    const std::vector<std::string> runs[] = {
        {"--frames", "100000", "-o", "show.gif"},
        {"--frames", "100000", "--format", "png", "-o", "frames"},
    };
    for (const Signal& sig : signals)
        for (const auto& args : runs) {
            SCOPED_TRACE(std::string(sig.name) + " " + args.back());
            TempDir dir;
            earlierOutput(dir.path);
            const auto before = snapshot(dir.path);
            const pid_t pid = startRecord(args, dir.path);
            EXPECT_NE(temporaryOf(dir, pid), "");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a few frames in
            kill(pid, sig.number);
            const ToolRun r = finishRecord(pid, dir.path);
            EXPECT_EQ(r.status, sig.status) << r.err;
            EXPECT_NE(r.err.find(std::string("interrupted by ") + sig.name), std::string::npos) << r.err;
            EXPECT_EQ(snapshot(dir.path), before);
        }
}

// Reads a FIFO on a thread of its own, to its end or until `limit` bytes have come. A
// recorder that never opens the FIFO leaves the thread waiting: it is left behind, and the
// test fails instead of hanging.
struct FifoReader {
    struct State {
        std::string data;
        std::promise<void> done;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    std::future<void> done = state->done.get_future();

    FifoReader(const std::string& path, size_t limit) {
        std::thread([s = state, path, limit] {
            const int fd = open(path.c_str(), O_RDONLY);
            char buffer[65536];
            for (ssize_t n; fd >= 0 && s->data.size() < limit && (n = read(fd, buffer, sizeof buffer)) > 0;)
                s->data.append(buffer, static_cast<size_t>(n));
            if (fd >= 0) close(fd);
            s->done.set_value();
        }).detach();
    }
    // What was read, once the reader is done; null when it is still waiting after 30 s.
    const std::string* wait() {
        return done.wait_for(std::chrono::seconds(30)) == std::future_status::ready ? &state->data : nullptr;
    }
};

// A signal ignored when the recorder starts (nohup, a shell's background job) stays
// ignored: the run goes on to its end.
TEST(Record, ASignalIgnoredFromTheStartStaysIgnored) {
    TempDir dir;
    const pid_t pid = startRecord({"--frames", "300", "--format", "png", "-o", "frames"}, dir.path, "", 0, SIGHUP);
    EXPECT_NE(temporaryOf(dir, pid), "");
    kill(pid, SIGHUP);
    const ToolRun r = finishRecord(pid, dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(snapshot(dir.path + "/frames").size(), 300u);
}

// Waiting for a FIFO's reader is a moment like any other to be interrupted: the run ends
// at once, by the signal, and the FIFO stays.
TEST(Record, AnInterruptWhileWaitingForAReader) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir.path + "/fifo").c_str(), 0644), 0);
    const pid_t pid = startRecord({"--frames", "3", "--format", "raw", "-o", "fifo"}, dir.path);
    // Linux names the wait in the process's wchan.
    const std::string wchan = "/proc/" + std::to_string(pid) + "/wchan";
    bool waiting = false;
    for (int i = 0; i < 2000 && !waiting; ++i) {
        waiting = slurp(wchan) == "wait_for_partner";
        if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(waiting) << slurp(wchan);
    kill(pid, SIGINT);
    bool ended = false;
    for (int i = 0; i < 2000 && !ended; ++i) {
        siginfo_t info{};
        ended = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!ended) kill(pid, SIGKILL);
    const ToolRun r = finishRecord(pid, dir.path);
    EXPECT_TRUE(ended) << "still waiting after SIGINT";
    EXPECT_EQ(r.status, -SIGINT) << r.err;
    EXPECT_NE(r.err.find("interrupted by SIGINT"), std::string::npos) << r.err;
    EXPECT_TRUE(S_ISFIFO(modeOf(dir.path + "/fifo")));
}

// What is there and is not a plain file of earlier output is treated as what it is.
TEST(Record, WhatIsThereKeepsItsKindModeAndLinks) {
    TempDir dir;
    const std::string& d = dir.path;
    const auto isGif = [](const std::string& path) { return slurp(path).compare(0, 4, "GIF8") == 0; };

    // Permission bits are kept, whatever the umask (022 here) would give a new file; the
    // set-ID bits are not, since the file is a new one (and no program).
    const std::pair<unsigned, unsigned> modes[] = {{0600, 0600}, {0640, 0640},  {0660, 0660},
                                                   {0755, 0755}, {04755, 0755}, {02750, 0750}};
    for (const auto& [mode, kept] : modes) {
        put(d + "/kept.gif", "old");
        chmod((d + "/kept.gif").c_str(), mode);
        ASSERT_EQ(modeOf(d + "/kept.gif") & 07777, mode);
        ASSERT_EQ(record({"--frames", "2", "-o", "kept.gif"}, d).status, 0);
        EXPECT_EQ(modeOf(d + "/kept.gif") & 07777, kept) << std::oct << mode;
        EXPECT_TRUE(isGif(d + "/kept.gif"));
    }
    // So is the owner, where the process may give it (root may).
    if (geteuid() == 0) {
        ASSERT_EQ(chown((d + "/kept.gif").c_str(), 12345, 23456), 0);
        ASSERT_EQ(record({"--frames", "2", "-o", "kept.gif"}, d).status, 0);
        struct stat st;
        stat((d + "/kept.gif").c_str(), &st);
        EXPECT_EQ(st.st_uid, 12345u);
        EXPECT_EQ(st.st_gid, 23456u);
    }
    unlink((d + "/kept.gif").c_str());

    // A symbolic link stays a link; its target is replaced where it is, or created.
    ASSERT_EQ(mkdir((d + "/sub").c_str(), 0755), 0);
    put(d + "/sub/real.gif", "old");
    ASSERT_EQ(symlink("sub/real.gif", (d + "/link.gif").c_str()), 0);
    ASSERT_EQ(symlink("sub/new.gif", (d + "/dangling.gif").c_str()), 0);
    ASSERT_EQ(record({"--frames", "2", "-o", "link.gif"}, d).status, 0);
    ASSERT_EQ(record({"--frames", "2", "-o", "dangling.gif"}, d).status, 0);
    EXPECT_TRUE(S_ISLNK(modeOf(d + "/link.gif")));
    EXPECT_TRUE(S_ISLNK(modeOf(d + "/dangling.gif")));
    EXPECT_TRUE(isGif(d + "/sub/real.gif"));
    EXPECT_TRUE(isGif(d + "/sub/new.gif"));
    EXPECT_EQ(snapshot(d + "/sub").size(), 2u);  // no temporary left there either

    // A relative link is read from the directory it lies in, not the current one, at every
    // step of a chain: out/chain.gif -> ../sub/step.gif -> final.gif is sub/final.gif.
    ASSERT_EQ(mkdir((d + "/out").c_str(), 0755), 0);
    put(d + "/out/real.gif", "old");
    ASSERT_EQ(symlink("real.gif", (d + "/out/link.gif").c_str()), 0);
    ASSERT_EQ(symlink("../sub/step.gif", (d + "/out/chain.gif").c_str()), 0);
    ASSERT_EQ(symlink("final.gif", (d + "/sub/step.gif").c_str()), 0);
    ASSERT_EQ(record({"--frames", "2", "-o", "out/link.gif"}, d).status, 0);
    ASSERT_EQ(record({"--frames", "2", "-o", "out/chain.gif"}, d).status, 0);
    EXPECT_TRUE(isGif(d + "/out/real.gif"));
    EXPECT_TRUE(isGif(d + "/sub/final.gif"));
    EXPECT_TRUE(S_ISLNK(modeOf(d + "/out/link.gif")) && S_ISLNK(modeOf(d + "/out/chain.gif")));
    EXPECT_TRUE(S_ISLNK(modeOf(d + "/sub/step.gif")));
    for (const char* stray : {"/real.gif", "/final.gif", "/out/final.gif", "/out/step.gif"})
        EXPECT_EQ(modeOf(d + stray), 0u) << stray;

    // A hard link: the name given gets the new file, the other name keeps the old one.
    put(d + "/a.gif", "old");
    ASSERT_EQ(link((d + "/a.gif").c_str(), (d + "/b.gif").c_str()), 0);
    ASSERT_EQ(record({"--frames", "2", "-o", "a.gif"}, d).status, 0);
    EXPECT_TRUE(isGif(d + "/a.gif"));
    EXPECT_EQ(slurp(d + "/b.gif"), "old");

    // A FIFO is written into, not replaced; a reader that leaves early is a broken pipe.
    ASSERT_EQ(mkfifo((d + "/fifo").c_str(), 0644), 0);
    FifoReader all(d + "/fifo", SIZE_MAX);
    ToolRun r = record({"--frames", "3", "--format", "raw", "-o", "fifo"}, d);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string* received = all.wait();
    ASSERT_NE(received, nullptr) << "the FIFO's reader never got an end";
    EXPECT_EQ(received->size(), 3u * 64000);
    EXPECT_TRUE(S_ISFIFO(modeOf(d + "/fifo")));
    FifoReader leaver(d + "/fifo", 1000);
    r = record({"--frames", "50", "--format", "raw", "-o", "fifo"}, d);
    EXPECT_NE(leaver.wait(), nullptr);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write fifo: Broken pipe"), std::string::npos) << r.err;
    EXPECT_TRUE(S_ISFIFO(modeOf(d + "/fifo")));

    // A device is written into, not replaced: a null device of our own where we may
    // make one (root), the system's otherwise (which nobody else may replace anyway).
    const std::string null = geteuid() == 0 ? d + "/null" : "/dev/null";
    if (geteuid() == 0) {
        ASSERT_EQ(mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    r = record({"--frames", "3", "--format", "gif", "-o", null}, d);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(S_ISCHR(modeOf(null)));

    // The longest legal name.
    const std::string longest = std::string(251, 'n') + ".gif";
    r = record({"--frames", "1", "-o", longest}, d);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(isGif(d + "/" + longest));

    for (const std::string& name : dir.files()) EXPECT_NE(name.rfind(".bbstro-record-", 0), 0u) << name;
}

// In a sticky directory anyone may write to (as /tmp), a link is followed when it is the
// user's own or the directory owner's, as the system itself does for programs that open
// through links; anybody else's is refused, since it could point at any file of ours.
// Root makes such a directory of another user here; anyone else has /tmp itself (root's),
// where a link of one's own must be followed.
TEST(Record, ALinkInAStickyDirectoryIsFollowedWhenItsOwnerMayBeTrusted) {
    TempDir dir;
    const std::string& d = dir.path;
    const uid_t me = geteuid();
    constexpr uid_t OWNER = 4242, STRANGER = 12345;
    struct Case {
        const char* what;
        unsigned mode;  // of the directory, which OWNER owns
        uid_t link;     // the link's owner
        bool followed;
    };
    std::vector<Case> cases;
    std::string shared = d + "/shared";
    if (me == 0) {
        ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
        ASSERT_EQ(chown(shared.c_str(), OWNER, OWNER), 0);
        cases = {
            {"one's own link", 01777, me, true},
            {"the directory owner's link", 01777, OWNER, true},
            {"a stranger's link", 01777, STRANGER, false},
            {"a stranger's link where only the owner may write", 01755, STRANGER, true},
            {"a stranger's link in a directory that is not sticky", 0777, STRANGER, true},
        };
    } else {
        struct stat tmp;
        if (stat("/tmp", &tmp) != 0 || !(tmp.st_mode & S_ISVTX) || !(tmp.st_mode & S_IWOTH) || tmp.st_uid == me)
            GTEST_SKIP() << "no sticky directory of another user to try a link in";
        shared = "/tmp";
        cases = {{"one's own link in /tmp", tmp.st_mode & 07777, me, true}};
    }
    const std::string link = shared + "/bbstro-record-link-" + std::to_string(getpid()) + ".gif";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (me == 0) {
            ASSERT_EQ(chmod(shared.c_str(), c.mode), 0);
        }
        put(d + "/target.gif", "precious");
        ASSERT_EQ(symlink(me == 0 ? "../target.gif" : (d + "/target.gif").c_str(), link.c_str()), 0);
        if (me == 0) {
            ASSERT_EQ(lchown(link.c_str(), c.link, c.link), 0);
        }
        const ToolRun r = record({"--frames", "2", "-o", link}, d);
        if (c.followed) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(slurp(d + "/target.gif").compare(0, 4, "GIF8"), 0);
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("a symbolic link of another user in a shared directory is not followed"),
                      std::string::npos)
                << r.err;
            EXPECT_EQ(slurp(d + "/target.gif"), "precious");
        }
        EXPECT_TRUE(S_ISLNK(modeOf(link)));
        unlink(link.c_str());
    }
    const std::vector<std::string> left =
        me == 0 ? std::vector<std::string>{"shared", "target.gif"} : std::vector<std::string>{"target.gif"};
    EXPECT_EQ(dir.files(), left);  // no temporary
}

// A directory of frames is put in place as a whole: a second run replaces the first run's
// set (never a mixture of the two), keeping the directory's mode and a link to it; until
// then the set is private.
TEST(Record, ASecondSetOfFramesReplacesTheFirstAsAWhole) {
    TempDir dir;
    const std::string& d = dir.path;
    const auto frames = [&](const std::string& sub) {
        std::vector<std::string> names;
        for (const auto& [name, what] : snapshot(d + "/" + sub)) names.push_back(name);
        return names;
    };
    ASSERT_EQ(record({"--frames", "5", "--format", "png", "-o", "frames"}, d).status, 0);
    EXPECT_EQ(modeOf(d + "/frames") & 07777, 0755u);  // a new directory: 0777 less the umask
    // Its mode is kept, the set-group-ID bit of a shared directory too.
    chmod((d + "/frames").c_str(), 02750);
    ASSERT_EQ(record({"--frames", "3", "--start", "10", "--format", "png", "-o", "frames/"}, d).status, 0);
    EXPECT_EQ(frames("frames"), (std::vector<std::string>{"/frame-0010.png", "/frame-0011.png", "/frame-0012.png"}));
    EXPECT_EQ(modeOf(d + "/frames") & 07777, 02750u);
    expectScaledFrame(readPng(d + "/frames/frame-0011.png").pixels.data(), 1, 1, 11);
    // A name that reaches the directory through "." or ".." is the directory itself.
    ASSERT_EQ(record({"--frames", "1", "--start", "20", "--format", "png", "-o", "frames/."}, d).status, 0);
    EXPECT_EQ(frames("frames"), std::vector<std::string>{"/frame-0020.png"});
    ASSERT_EQ(record({"--frames", "1", "--start", "21", "--format", "png", "-o", "frames/../frames"}, d).status, 0);
    EXPECT_EQ(frames("frames"), std::vector<std::string>{"/frame-0021.png"});
    EXPECT_EQ(modeOf(d + "/frames") & 07777, 02750u);

    // An empty directory is taken; a link to a directory stays a link.
    ASSERT_EQ(mkdir((d + "/empty").c_str(), 0700), 0);
    ASSERT_EQ(record({"--frames", "1", "--format", "png", "-o", "empty"}, d).status, 0);
    EXPECT_EQ(frames("empty"), std::vector<std::string>{"/frame-0001.png"});
    EXPECT_EQ(modeOf(d + "/empty") & 07777, 0700u);
    ASSERT_EQ(symlink("empty", (d + "/linked").c_str()), 0);
    ASSERT_EQ(record({"--frames", "1", "--start", "2", "--format", "png", "-o", "linked"}, d).status, 0);
    EXPECT_TRUE(S_ISLNK(modeOf(d + "/linked")));
    EXPECT_EQ(frames("empty"), std::vector<std::string>{"/frame-0002.png"});
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"empty", "frames", "linked"}));

    // While it is being made, the set is in a 0700 directory, whatever the umask.
    const pid_t pid = startRecord({"--frames", "100000", "--format", "png", "-o", "frames"}, d);
    const std::string temporary = temporaryOf(dir, pid);
    const unsigned seenMode = temporary.empty() ? 0 : modeOf(d + "/" + temporary);
    kill(pid, SIGTERM);
    finishRecord(pid, d);
    EXPECT_TRUE(S_ISDIR(seenMode));
    EXPECT_EQ(seenMode & 07777, 0700u);
}

// A frame file that cannot be created is named in the message, and the earlier frames
// stay. Here its name is taken in the private directory by someone who may (the same
// user): it is not written through, since frame files are created exclusively.
TEST(Record, AFrameFileThatCannotBeCreatedIsNamed) {
    TempDir dir;
    earlierOutput(dir.path);
    const auto before = snapshot(dir.path);
    const pid_t pid = startRecord({"--frames", "100000", "--format", "png", "-o", "frames"}, dir.path);
    const std::string temporary = temporaryOf(dir, pid);
    EXPECT_NE(temporary, "");
    put(dir.path + "/" + temporary + "/frame-1000.png", "taken");
    const ToolRun r = finishRecord(pid, dir.path);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("cannot write frames/frame-1000.png: File exists"), std::string::npos) << r.err;
    EXPECT_EQ(snapshot(dir.path), before);
}

// A file put into a directory of frames while a new set is being made is not lost: the
// new set takes the directory's place, and the earlier one, with that file, is kept aside.
TEST(Record, AFileAddedDuringARecordingIsKept) {
    TempDir dir;
    const std::string& d = dir.path;
    ASSERT_EQ(record({"--frames", "2", "--format", "png", "-o", "frames"}, d).status, 0);
    const pid_t pid = startRecord({"--frames", "300", "--format", "png", "-o", "frames"}, d);
    EXPECT_NE(temporaryOf(dir, pid), "");
    kill(pid, SIGSTOP);  // so that the file comes before the set is put in place
    put(d + "/frames/notes.txt", "a sysop's notes");
    kill(pid, SIGCONT);
    const ToolRun r = finishRecord(pid, d);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("the earlier frames' directory is left as"), std::string::npos) << r.err;
    EXPECT_EQ(snapshot(d + "/frames").size(), 300u);
    bool kept = false;
    for (const std::string& name : dir.files())
        if (name.rfind(".bbstro-record-", 0) == 0)
            kept |=
                snapshot(d + "/" + name) ==
                std::map<std::string, std::string>{{"/notes.txt", std::to_string(S_IFREG | 0644) + " a sysop's notes"}};
    EXPECT_TRUE(kept) << r.err;
}

// The seam's own promise, which no run of the program can show: a new file is created
// exclusively and never through a link, even in a directory someone else can write to.
TEST(FilesSeam, NewFilesAreExclusiveAndFollowNoLink) {
    TempDir dir;
    const std::string& d = dir.path;
    put(d + "/victim", "precious");
    ASSERT_EQ(symlink("victim", (d + "/frame-0001.png").c_str()), 0);
    put(d + "/frame-0002.png", "there before");
    std::string reason;
    for (const char* name : {"frame-0001.png", "frame-0002.png"}) {
        FILE* file = os::createFileIn(d, name, reason);
        EXPECT_EQ(file, nullptr) << name;
        if (file) (void)std::fclose(file);
    }
    EXPECT_EQ(slurp(d + "/victim"), "precious");
    EXPECT_EQ(slurp(d + "/frame-0002.png"), "there before");
    std::string first, second;
    FILE* a = os::createTemporaryFile(d, first, reason);
    FILE* b = os::createTemporaryFile(d, second, reason);
    ASSERT_NE(a, nullptr) << reason;
    ASSERT_NE(b, nullptr) << reason;
    EXPECT_NE(first, second);
    EXPECT_EQ(modeOf(first) & 07777, 0600u);
    EXPECT_LE(os::nameOf(first).size(), 21u);  // fits beside a name of any length
    (void)std::fclose(a);
    (void)std::fclose(b);
    os::removeFile(first);
    os::removeFile(second);
}

TEST(Record, AFailedRunLosesNothing) {
    TempDir dir;
    {
        std::ofstream old(dir.path + "/show.gif");
        old << "the old show";
    }
    // The file system fills up half way (a file size limit of 200 KB, ~8 frames).
    ToolRun r = record({"--frames", "60", "-o", "show.gif"}, dir.path, "", 200000);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("show.gif"), std::string::npos) << r.err;
    EXPECT_TRUE(slurp(dir.path + "/show.gif") == "the old show");
    EXPECT_EQ(dir.files(), std::vector<std::string>{"show.gif"});  // no temporary left

    // Directories of frames: an old frame stays as it was. The limit is per file: the
    // first frame (16 KB) fits, a later one does not.
    ASSERT_EQ(mkdir((dir.path + "/frames").c_str(), 0755), 0);
    {
        std::ofstream old(dir.path + "/frames/frame-0001.png");
        old << "old frame";
    }
    r = record({"--frames", "60", "--format", "png", "-o", "frames"}, dir.path, "", 20000);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(slurp(dir.path + "/frames/frame-0001.png") == "old frame");
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"frames", "show.gif"}));

    // A full standard output, and a directory that is not there.
    r = record({"--frames", "3", "-o", "-"}, dir.path, "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("standard output"), std::string::npos) << r.err;
    r = record({"-o", "missing/show.gif"}, dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing"), std::string::npos) << r.err;
}

}  // namespace

// Board files: --print-board writes the board in effect as a file that reads back as the
// same board; --check-board says a file is fine or lists its faults; a bad board stops
// the run with status 2 before any output is made; a board file is found where the
// user's configuration lives; --board changes what is drawn, and the printed copy of a
// board draws byte for byte what the board draws.
namespace {

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

TEST(RecordBoard, PrintCheckAndRecordABoardFile) {
    TempDir dir;
    writeText(dir.path + "/own.toml",
              "# a board of its own\r\nname = \"F\xC3\xB6rde\"\r\n[page_a]\r\nline_4 = \"\xE2\x95\x94\xE2\x95\x90 "
              "GeRmAnY \xE2\x95\x90\xE2\x95\x97\"\r\n[page_b]\r\nline_2 = \"\xC2\xB7\xC2\xB7 WoRlD HQ\"\r\n");
    const ToolRun printed = record({"--print-board", "--board", "own.toml"}, dir.path);
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_NE(printed.out.find("\nname = \"F\xC3\xB6rde\"\n"), std::string::npos) << printed.out;
    EXPECT_NE(printed.out.find("\npage_a.line_4 = \"\xE2\x95\x94\xE2\x95\x90 GeRmAnY"), std::string::npos);
    EXPECT_NE(printed.out.find("\ndial_1 = \"+00 555 0100\"\n"), std::string::npos);  // the build's, kept
    writeText(dir.path + "/copy.toml", printed.out);
    const ToolRun checked = record({"--check-board", "copy.toml"}, dir.path);
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_EQ(checked.out, "copy.toml: the board is fine\n");
    EXPECT_EQ(record({"--print-board", "--board", "copy.toml"}, dir.path).out, printed.out);

    const auto raw = [&](const std::vector<std::string>& board, const std::string& name) {
        std::vector<std::string> args = {"--frames", "128", "-o", name};
        args.insert(args.end(), board.begin(), board.end());
        const ToolRun r = record(args, dir.path);
        EXPECT_EQ(r.status, 0) << r.err;
        return slurp(dir.path + "/" + name);
    };
    const std::string own = raw({"--board", "own.toml"}, "own.raw");
    EXPECT_EQ(own.size(), 128u * SURFACE_SIZE);
    EXPECT_EQ(raw({"--board", "copy.toml"}, "copy.raw"), own);
    const std::string built = raw({}, "built.raw");
    EXPECT_NE(built, own);
    // The build's own board, printed and read back at run time, draws the same bytes.
    writeText(dir.path + "/defaults.toml", record({"--print-board"}, dir.path).out);
    EXPECT_EQ(raw({"--board", "defaults.toml"}, "defaults.raw"), built);

    // Found in the user's configuration when none is named.
    ASSERT_EQ(mkdir((dir.path + "/config").c_str(), 0755) | mkdir((dir.path + "/config/bbstro").c_str(), 0755), 0);
    writeText(dir.path + "/config/bbstro/board.toml", "name = \"Found\"\n");
    setenv("XDG_CONFIG_HOME", (dir.path + "/config").c_str(), 1);
    const ToolRun found = record({"--print-board"}, dir.path);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_NE(found.out.find("\nname = \"Found\"\n"), std::string::npos) << found.err;
}

TEST(RecordBoard, ABadBoardStopsTheRunBeforeAnyOutput) {
    TempDir dir;
    writeText(dir.path + "/bad.toml", "name = 7\nworld_hq = [\"A\", \"B\", \"C\"]\n");
    writeText(dir.path + "/big.toml", std::string(70000, '#'));
    const std::string tooLong = "bad.toml:2: world_hq: second page line 3 takes 2 names, not 3";
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--board", "bad.toml", "-o", "x.gif"},
         "bad.toml:1: name: a text in double quotes is needed, not a number\n" + tooLong + "\n"},
        {{"--board", "bad.toml", "--print-board"}, "bad.toml:1: name:"},
        {{"--check-board", "bad.toml"}, tooLong},
        {{"--board", "none.toml", "-o", "x.gif"}, "none.toml: no such file\n"},
        {{"--board", ".", "-o", "-"}, ".: a directory, not a board file\n"},
        {{"--board", "big.toml", "-o", "x.gif"},
         "big.toml: 70000 bytes: larger than any board file can be (at most 65536)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const ToolRun r = record(c.args, dir.path);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--check-board", "bad.toml", "-o", "x.gif"}, {"--print-board", "-o", "x.gif"}}) {
        const ToolRun r = record(args, dir.path);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: bbstro-record"), std::string::npos) << r.err;
    }
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"bad.toml", "big.toml"}));
}

}  // namespace
