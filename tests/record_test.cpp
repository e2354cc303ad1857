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
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "driver/driver.h"
#include "fake_platform.h"
#include "reference/reference_show.h"
#include "tables/palette.h"
#include "writers.h"

namespace {

struct ToolRun {
    int status = -1;
    std::string out, err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs bbstro-record with the arguments in `dir`; stdout to `stdoutPath` when given.
ToolRun record(const std::vector<std::string>& args, const std::string& dir, const std::string& stdoutPath = "",
               long fileSizeLimit = 0) {
    const std::string outFile = dir + "/.stdout", errFile = dir + "/.stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(99);
        const int out = open((stdoutPath.empty() ? outFile : stdoutPath).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        if (fileSizeLimit) {
            rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        umask(022);
        std::vector<char*> argv = {const_cast<char*>(BBSTRO_RECORD)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(BBSTRO_RECORD, argv.data());
        _exit(98);
    }
    ToolRun r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (stdoutPath.empty()) r.out = slurp(outFile);
    r.err = slurp(errFile);
    unlink(outFile.c_str());
    unlink(errFile.c_str());
    return r;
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

// The show's frames, computed here with the plain routines.
const Surface& expectedFrame(long n) {
    static std::map<long, Surface> frames;
    static bool built = [] {
        fake::reset();
        fake::platform.logCalls = false;
        startShow();
        return true;
    }();
    (void)built;
    auto it = frames.find(n);
    if (it == frames.end()) {
        Surface s, work;
        reference::screenOfFrame(s, work, n);
        it = frames.emplace(n, s).first;
    }
    return it->second;
}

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
    const Surface& f = expectedFrame(n);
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
        const auto box = changedBox(expectedFrame(49 + static_cast<long>(k)), expectedFrame(50 + static_cast<long>(k)));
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
        const Surface& f = expectedFrame(1 + k);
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
        {{"-o", "x.mp4"}, "--output"},
        {{"-o", "-", "--format", "gif"}, "--format"},
        {{"-o", "show.gif", "--format", "png"}, "--format"},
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
    std::string seen;
    char buffer[4096];
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<size_t>(n));
    int status = 0;
    waitpid(pid, &status, 0);
    close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
    EXPECT_NE(seen.find("frame 40 of 40"), std::string::npos) << seen;
    EXPECT_NE(seen.find("frames/s"), std::string::npos) << seen;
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
