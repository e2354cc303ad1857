// sixel_picture.cpp -- a frame as sixel, encoded by libsixel from the colour indices
// themselves (PAL8) with the colour registers as its palette: no quantisation, so
// nothing changes but the precision of sixel's percentages.
#include <sixel.h>

#include <cstdio>

#include "platform/term/pictures.h"

namespace {

sixel_output_t* output;
sixel_dither_t* dither;
std::string* target;  // where libsixel's output goes during sixel_encode
ColourLookup lookup;  // the colours the dither's palette was last given

extern "C" int appendSixel(char* data, int size, void*) {
    target->append(data, static_cast<size_t>(size));
    return size;
}

bool start(std::string& error) {
    if (output) return true;
    if (SIXEL_FAILED(sixel_output_new(&output, appendSixel, nullptr, nullptr)) ||
        SIXEL_FAILED(sixel_dither_new(&dither, 256, nullptr))) {
        error = "libsixel could not set up its encoder";
        return false;
    }
    sixel_output_set_8bit_availability(output, 0);  // 7-bit ESC P ... ESC \, understood everywhere
    sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
    return true;
}

}  // namespace

bool encodeSixel(const Surface& screen, const ColourRegisters& colours, int column, int row, std::string& out,
                 std::string& error) {
    if (!start(error)) return false;
    if (refreshColourLookup(lookup, PixelOrder::RGBA_BYTES, colours)) {
        unsigned char palette[768];
        for (int i = 0; i < 256; ++i) {
            const auto* rgba = reinterpret_cast<const unsigned char*>(&lookup.pixel[i]);
            palette[3 * i + 0] = rgba[0];
            palette[3 * i + 1] = rgba[1];
            palette[3 * i + 2] = rgba[2];
        }
        sixel_dither_set_palette(dither, palette);
    }
    char cursor[32];
    std::snprintf(cursor, sizeof cursor, "\x1b[%d;%dH", row + 1, column + 1);
    out += cursor;
    target = &out;
    // libsixel reads the pixels only; its signature is not const.
    const SIXELSTATUS status =
        sixel_encode(const_cast<unsigned char*>(screen.data()), SCREEN_WIDTH, SCREEN_HEIGHT, 8, dither, output);
    target = nullptr;
    if (SIXEL_FAILED(status)) {
        error = std::string("libsixel could not encode the frame: ") + sixel_helper_format_error(status);
        return false;
    }
    return true;
}
