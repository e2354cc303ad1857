// shade.cpp -- the shader for any processor, the border, and the choice of routine.
#include "render/shade.h"

#include <cstring>

#include "render/shade_rows.h"

void shadeFramePortable(Surface& out, const Surface& heights, const LightTable& table, LightPoint first,
                        LightPoint second) {
    shade_rows::shadeRows(out, heights, table, first, second);
}

// The shading loops write only columns 1..318 of rows 1..198, so each routine ends here; otherwise
// the rim would keep whatever the surface held before.
void clearBorder(Surface& out) {
    std::memset(out.data(), EDGE_COLOUR, SCREEN_WIDTH);
    std::memset(out.data() + (SCREEN_HEIGHT - 1) * SCREEN_WIDTH, EDGE_COLOUR, SCREEN_WIDTH);
    for (int p = 0; p < SURFACE_SIZE; p += SCREEN_WIDTH) {
        out[p] = EDGE_COLOUR;
        out[p + SCREEN_WIDTH - 1] = EDGE_COLOUR;
    }
}

#if !BBSTRO_HAVE_AVX2
bool shaderHasAvx2() { return false; }
// Keeps shadeFrame linking in builds without AVX2; shaderHasAvx2 is false there, so only a direct
// call lands here, and it gets the same bytes.
void shadeFrameAvx2(Surface& out, const Surface& heights, const LightTable& table, LightPoint first,
                    LightPoint second) {
    shadeFramePortable(out, heights, table, first, second);
}
#endif

void shadeFrame(Surface& out, const Surface& heights, const LightTable& table, LightPoint first, LightPoint second) {
    // The processor is asked once, on the first call; later frames only test the stored answer.
    static const bool avx2 = shaderHasAvx2();
    if (avx2)
        shadeFrameAvx2(out, heights, table, first, second);
    else
        shadeFramePortable(out, heights, table, first, second);
}
