// kitty_picture.cpp -- a frame in the kitty graphics protocol: the exact 24-bit picture,
// zlib-compressed and base64-encoded in chunks, placed over a rectangle of cells that
// the terminal scales it into. Two image ids take turns, so the new frame is in place
// before the old one is deleted and nothing flickers.
#include <zlib.h>

#include <cstdio>

#include "platform/term/pictures.h"

namespace {

constexpr int IMAGE_ID[2] = {0x62627331, 0x62627332};  // ours, unlikely to meet another program's
constexpr size_t CHUNK = 4096;                         // the protocol's largest payload a command

int turn;
ColourLookup lookup;
std::array<uint8_t, SURFACE_SIZE * 3> rgb;
std::vector<uint8_t> packed;

void appendBase64(const uint8_t* data, size_t size, std::string& out) {
    static constexpr char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += DIGITS[v >> 18];
        out += DIGITS[(v >> 12) & 63];
        out += DIGITS[(v >> 6) & 63];
        out += DIGITS[v & 63];
    }
    if (i < size) {
        const uint32_t v = (data[i] << 16) | (i + 1 < size ? data[i + 1] << 8 : 0);
        out += DIGITS[v >> 18];
        out += DIGITS[(v >> 12) & 63];
        out += i + 1 < size ? DIGITS[(v >> 6) & 63] : '=';
        out += '=';
    }
}

}  // namespace

void encodeKitty(const Surface& screen, const ColourRegisters& colours, const Placement& place, std::string& out) {
    refreshColourLookup(lookup, PixelOrder::RGBA_BYTES, colours);
    for (int p = 0; p < SURFACE_SIZE; ++p) {
        const auto* c = reinterpret_cast<const uint8_t*>(&lookup.pixel[screen[p]]);
        rgb[3 * p + 0] = c[0];
        rgb[3 * p + 1] = c[1];
        rgb[3 * p + 2] = c[2];
    }
    uLongf size = compressBound(rgb.size());
    packed.resize(size);
    compress2(packed.data(), &size, rgb.data(), rgb.size(), 1);  // level 1: the line is the bottleneck, not zlib
    std::string payload;
    payload.reserve((size + 2) / 3 * 4);
    appendBase64(packed.data(), size, payload);

    const int id = IMAGE_ID[turn], previous = IMAGE_ID[turn ^ 1];
    turn ^= 1;
    char head[160];
    std::snprintf(head, sizeof head, "\x1b[%d;%dH", place.row + 1, place.column + 1);
    out += head;
    for (size_t at = 0; at < payload.size(); at += CHUNK) {
        const bool last = at + CHUNK >= payload.size();
        if (at == 0)
            // a=T transmit and show; q=2 no answers; C=1 the cursor stays.
            std::snprintf(head, sizeof head, "\x1b_Ga=T,f=24,o=z,s=%d,v=%d,i=%d,c=%d,r=%d,C=1,q=2,m=%d;", SCREEN_WIDTH,
                          SCREEN_HEIGHT, id, place.columns, place.rows, last ? 0 : 1);
        else
            std::snprintf(head, sizeof head, "\x1b_Gm=%d;", last ? 0 : 1);
        out += head;
        out.append(payload, at, CHUNK);
        out += "\x1b\\";
    }
    std::snprintf(head, sizeof head, "\x1b_Ga=d,d=I,i=%d,q=2\x1b\\", previous);
    out += head;
}

std::string kittyForget() {
    std::string out;
    char command[64];
    for (int id : IMAGE_ID) {
        std::snprintf(command, sizeof command, "\x1b_Ga=d,d=I,i=%d,q=2\x1b\\", id);
        out += command;
    }
    return out;
}
