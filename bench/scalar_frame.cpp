// scalar_frame.cpp -- the show's frame with the portable shader and text (the path an ARM
// build takes: no AVX2) compiled with the compiler's vectoriser off, as near as this machine
// comes to the code of Debian's armhf, which has no NEON. CMake compiles this file alone so.
#include "scalar_frame.h"

#include "driver/driver.h"
#include "render/shade_rows.h"
#include "tables/height_map.h"
#include "tables/light_paths.h"
#include "tables/light_table.h"
#include "text/glyphs.h"
#include "text/pages.h"
#include "text/text_rows.h"

void scalarFrame() {
    ++show.frameCounter;
    shade_rows::shadeRows(backBuffer, heightMap, lightTable, lightPath1[show.pathIndex], lightPath2[show.pathIndex]);
    for (const TextLine* line : (show.frameCounter & PAGE_B_BIT) ? pageB : pageA)
        text_rows::drawShadowedLine(backBuffer, glyphTable, line, TEXT_COLOUR, SHADOW_COLOUR);
    presentFrame();
}
