// record_formats_test.cpp -- what bbstro-record writes in each format, decoded with giflib
// and libpng or read byte for byte, against the frames the show computes in-process: the
// GIF's frames, palette, rectangles, looping and rhythm; PNG frames, their rows and their
// deflate level; raw and rgb streams; the extensions that choose a format.
#include <gif_lib.h>
#include <sys/stat.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/record/output_files.h"
#include "platform/record/writers.h"
#include "record_run.h"
#include "show_fixtures.h"

namespace {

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

TEST(RecordFormats, GifHoldsTheShowsFramesPaletteLoopAndRhythm) {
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
TEST(RecordFormats, GifWriterEdgeFrames) {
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

TEST(RecordFormats, PngFramesIntoADirectoryOrOneFile) {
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
TEST(RecordFormats, PngRowsAreUnfilteredAndDeflatedAtLevelFour) {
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
TEST(RecordFormats, OnlyTheRecordersOwnNamesAreFrames) {
    const std::pair<const char*, bool> cases[] = {
        {"frame-0001.png", true},   {"frame-9999.png", true},   {"frame-100000.png", true}, {"frame-123.png", false},
        {"frame-.png", false},      {"frame-00a1.png", false},  {"frame-0001.PNG", false},  {"Frame-0001.png", false},
        {"frame-0001.png~", false}, {".frame-0001.png", false}, {"frame-+001.png", false},  {"frame-0001.gif", false},
    };
    for (const auto& [name, frame] : cases) EXPECT_EQ(isFrameName(name), frame) << name;
}

TEST(RecordFormats, RawAndRgbStreamsByteForByte) {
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

TEST(RecordFormats, ExtensionsMatchWithoutRegardToCase) {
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

}  // namespace
