// driver.cpp -- start-up, the frame loop, presentation and the exit sequence.
#include "driver/driver.h"

#include <cstring>

#include "board_data.h"
#include "driver/board_in_effect.h"
#include "driver/farewell.h"
#include "platform/platform.h"
#include "render/shade.h"
#include "tables/height_map.h"
#include "tables/light_paths.h"
#include "tables/light_table.h"
#include "tables/palette.h"
#include "text/board_check.h"
#include "text/glyphs.h"
#include "text/pages.h"

ShowState show;
alignas(64) Surface backBuffer;
alignas(64) Surface heightMap;
alignas(64) LightTable lightTable;
alignas(64) GlyphTable glyphTable;
LightPath lightPath1;
LightPath lightPath2;

constinit FarewellText farewellMessage = [] {
    FarewellText text{};
    (void)writeFarewell(BOARD_DATA, text);  // that it fits is proved below, at compile time
    return text;
}();
static_assert([] {
    FarewellText text{};
    return writeFarewell(BOARD_DATA, text);
}());

namespace {
Board boardKept;                  // the values of the board in effect, when applyBoard gave one
BoardData inEffect = BOARD_DATA;  // points into BOARD_DATA or into boardKept
}  // namespace

const BoardData& builtBoard() { return BOARD_DATA; }

const BoardData& boardInEffect() { return inEffect; }

bool applyBoard(const BoardData& board) {
    FarewellText text{};
    // The farewell is tried first and into a local, so when it does not fit, setPages is not
    // called and farewellMessage keeps its old text.
    if (!writeFarewell(board, text) || !setPages(board)) return false;
    farewellMessage = text;
    boardKept = boardOf(board);  // a copy first: `board` may point into boardKept itself
    // Fetched after the assignment, because inEffect points into boardKept, whose old strings were
    // just replaced.
    inEffect = boardKept.data();
    return true;
}

void startShow() {
    show.frameCounter = 0;
    setVideoMode(MODE_GRAPHICS_320X200);
    // On a VGA a mode switch loads default colours, so the palette has to follow it.
    loadShowPalette();
    buildGlyphTable(glyphTable);  // after the mode switch: the font is the graphics mode's
    buildHeightMap(heightMap);
    buildLightTable(lightTable);
    buildLightPaths(lightPath1, lightPath2);
    show.pathIndex = 0;
}

void presentFrame() {
    // With 320x200, byte 640 of the back buffer lands at screen byte 320, and the 198 rows end
    // just before row 199.
    std::memcpy(screen.data() + SCREEN_WIDTH, backBuffer.data() + 2 * SCREEN_WIDTH, (SCREEN_HEIGHT - 2) * SCREEN_WIDTH);
    showScreen();
}

void renderFrame() {
    // The counter wraps from 255 to 0. Frames 1 to 63 show pageA, 64 to 127 pageB, then the pages
    // alternate every 64 frames.
    ++show.frameCounter;
    const LightPoint first = lightPath1[show.pathIndex];
    const LightPoint second = lightPath2[show.pathIndex];
    shadeFrame(backBuffer, heightMap, lightTable, first, second);
    drawPage(backBuffer, glyphTable, (show.frameCounter & PAGE_B_BIT) ? pageB : pageA);
    presentFrame();
}

bool keyEndsShow() {
    if (keyWaiting()) return true;
    show.pathIndex += PATH_STEP;
    // One subtraction is enough, as the step is shorter than the path: 357 + 3 = 360 becomes 0.
    if (show.pathIndex > LIGHT_PATH_LENGTH - 1) show.pathIndex -= LIGHT_PATH_LENGTH;
    return false;
}

void endShow() {
    readKey();
    // The mode switch comes before the farewell, since it would clear text already printed.
    setVideoMode(MODE_TEXT_80X25);
    printDollarString(farewellMessage.data());
    exitProgram(1);
}

void runShow() {
    startShow();
    // The key is tested after the frame, so one frame is drawn even if a key already waits.
    do {
        renderFrame();
    } while (!keyEndsShow());
    endShow();
}
