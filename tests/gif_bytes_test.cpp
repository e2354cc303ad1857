// gif_bytes_test.cpp -- the GIF encoder's bytes pinned on frames made for its cases (the
// first frame whole, a frame that changed nothing, a small change, a change that uses every
// index so none is left for transparency, a change reaching both corners), at the screen's
// size and upscaled: a rewrite of the encoder must give the same files, byte for byte.
// Made-up frames rather than the show's, so the pins hold for any board.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/common/gif_encoder.h"

namespace {

int toMemory(void* to, const uint8_t* bytes, int n) {
    static_cast<std::string*>(to)->append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    return n;
}

// Indices that LZW cannot pack too well, from a fixed linear congruential sequence.
void noise(Surface& s, int left, int top, int right, int bottom, uint32_t seed, int levels) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            seed = seed * 1664525u + 1013904223u;
            s[y * SCREEN_WIDTH + x] = static_cast<uint8_t>((seed >> 24) % levels);
        }
}

std::vector<Surface> caseFrames() {
    std::vector<Surface> frames;
    Surface s{};
    noise(s, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 1, 64);
    frames.push_back(s);
    frames.push_back(s);  // nothing changed
    noise(s, 40, 30, 90, 70, 2, 32);
    frames.push_back(s);             // a small rectangle, some of it unchanged
    for (int i = 0; i < 256; ++i) {  // each index differs from what was there in one row at least
        s[100 * SCREEN_WIDTH + 20 + i] = static_cast<uint8_t>(i);
        s[101 * SCREEN_WIDTH + 20 + i] = static_cast<uint8_t>(i + 128);
    }
    frames.push_back(s);  // every index among the changed pixels: no transparent index
    s[0] ^= 1;
    s[SURFACE_SIZE - 1] ^= 1;
    frames.push_back(s);  // the whole screen's rectangle
    return frames;
}

std::string encoded(int scaleX, int scaleY, int frameRate) {
    ColourRegisters colours;
    for (int i = 0; i < 768; ++i) colours.level[i] = static_cast<uint8_t>((i * 37) % 64);
    std::string bytes;
    GifEncoder gif;
    gif.scaleX = scaleX;
    gif.scaleY = scaleY;
    gif.frameRate = frameRate;
    EXPECT_TRUE(gif.open(toMemory, &bytes));
    for (const Surface& s : caseFrames()) EXPECT_TRUE(gif.frame(s, colours));
    EXPECT_TRUE(gif.close());
    return bytes;
}

TEST(GifBytes, EachCaseGivesTheSameBytesAsBefore) {
    struct Case {
        int scaleX, scaleY, frameRate;
        size_t size;
        uint32_t crc;
    };
    const Case cases[] = {
        {1, 1, 30, 70702, 0x89b394d7},
        {2, 3, 30, 251401, 0x47e044c5},
        {1, 1, 0, 70702, 0x1d430c45},
    };
    for (const Case& c : cases) {
        const std::string bytes = encoded(c.scaleX, c.scaleY, c.frameRate);
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
        EXPECT_EQ(bytes.size(), c.size) << c.scaleX << "x" << c.scaleY << " at " << c.frameRate;
        EXPECT_EQ(crc, c.crc) << c.scaleX << "x" << c.scaleY << " at " << c.frameRate << std::hex << ": 0x" << crc;
    }
}

}  // namespace
