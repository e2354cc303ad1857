// window_parts_test.cpp -- the window backend's own rules, without a display: which keys
// make a keystroke, the pacing schedule on an injected clock, the picture's place and
// scaling in windows of many sizes against a plain per-pixel version, and the
// presentation's choice of path and its redraws (on SDL's dummy video driver).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/common/colour_registers.h"
#include "platform/common/pacing.h"
#include "platform/common/text_screen.h"
#include "platform/sdl/present.h"
#include "platform/sdl/scale.h"
#include "platform/window/keys.h"

namespace {

// --- Keys --------------------------------------------------------------------------------

// A key as SDL reports it: its key code (from the layout) and its scancode (its place).
struct KeyCase {
    const char* name;
    SDL_Keycode key;
    SDL_Scancode code;
};

// Every modifier and lock key, left and right. Each must make no keystroke by its key code
// alone (a layout may put AltGr or Super on a key whose scancode SDL does not know), by its
// scancode alone (a layout may give the key another code, or none), and by both.
const KeyCase MODIFIERS[] = {
    {"left Shift", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT},
    {"right Shift", SDLK_RSHIFT, SDL_SCANCODE_RSHIFT},
    {"left Ctrl", SDLK_LCTRL, SDL_SCANCODE_LCTRL},
    {"right Ctrl", SDLK_RCTRL, SDL_SCANCODE_RCTRL},
    {"left Alt", SDLK_LALT, SDL_SCANCODE_LALT},
    {"right Alt / AltGr", SDLK_RALT, SDL_SCANCODE_RALT},
    {"AltGr as Mode_switch / ISO_Level3_Shift", SDLK_MODE, SDL_SCANCODE_MODE},
    {"left Super", SDLK_LGUI, SDL_SCANCODE_LGUI},
    {"right Super", SDLK_RGUI, SDL_SCANCODE_RGUI},
    {"Caps Lock", SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK},
    {"Num Lock", SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR},
    {"Scroll Lock", SDLK_SCROLLLOCK, SDL_SCANCODE_SCROLLLOCK},
};

TEST(WindowKeys, EveryModifierAndLockKeyMakesNoKeystrokeByItsCodeItsScancodeOrBoth) {
    for (const KeyCase& m : MODIFIERS) {
        EXPECT_FALSE(makesKeystroke(m.key, m.code)) << m.name;
        EXPECT_FALSE(makesKeystroke(m.key, SDL_SCANCODE_UNKNOWN)) << m.name << ", key code alone";
        EXPECT_FALSE(makesKeystroke(SDLK_UNKNOWN, m.code)) << m.name << ", scancode alone";
    }
    // AltGr on a German layout: ISO_Level3_Shift on the right Alt key.
    EXPECT_FALSE(makesKeystroke(SDLK_MODE, SDL_SCANCODE_RALT));
}

// Keys beside the modifiers, and the edges of the scancode range they occupy.
const KeyCase KEYSTROKES[] = {
    {"a", SDLK_a, SDL_SCANCODE_A},
    {"space", SDLK_SPACE, SDL_SCANCODE_SPACE},
    {"Return", SDLK_RETURN, SDL_SCANCODE_RETURN},
    {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE},
    {"F1", SDLK_F1, SDL_SCANCODE_F1},
    {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER},
    {"the key just below left Ctrl's scancode", SDLK_KP_HEXADECIMAL, SDL_SCANCODE_KP_HEXADECIMAL},
    {"Menu (beside right Super)", SDLK_APPLICATION, SDL_SCANCODE_APPLICATION},
    {"Pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE},
    {"audio next (just above Mode)", SDLK_AUDIONEXT, SDL_SCANCODE_AUDIONEXT},
    {"a key SDL has no code for", SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN},
    {"an AZERTY q on the a key", SDLK_q, SDL_SCANCODE_A},
};

TEST(WindowKeys, EveryOtherKeyMakesAKeystroke) {
    for (const KeyCase& k : KEYSTROKES) EXPECT_TRUE(makesKeystroke(k.key, k.code)) << k.name;
}

// --- Pacing --------------------------------------------------------------------------------

using std::chrono::milliseconds;
constexpr milliseconds PERIOD{10};

struct PaceCase {
    const char* name;
    std::vector<int> calls;  // ms on the clock when each frame has been shown
    std::vector<int> waits;  // ms on the clock the next frame waits for
};

// The rule: slots a period apart on an absolute schedule; a frame up to one period late is
// caught up (the next waits less, the slots stay where they were); a frame more than a
// period late restarts the schedule at that moment, with no burst after it.
// Each frame begins at the time the previous call returned (or at once, if that is past)
// and is shown some milliseconds later.
const PaceCase PACES[] = {
    {"on time: a slot every period from the first frame", {0, 10, 20, 30}, {10, 20, 30, 40}},
    {"quick frames wait for their slot", {0, 13, 23, 33}, {10, 20, 30, 40}},
    {"half a period late: caught up at once, the slots stay", {0, 13, 35, 38}, {10, 20, 30, 40}},
    {"exactly a period late: still caught up", {0, 13, 40, 43, 45}, {10, 20, 30, 40, 50}},
    {"more than a period late: the schedule restarts there", {0, 13, 41, 44}, {10, 20, 41, 51}},
    {"a long stall: one frame at once, then a period each, no burst", {0, 500, 503}, {10, 500, 510}},
};

TEST(WindowPacing, AbsoluteScheduleCatchesUpALateFrameAndRestartsAfterMoreThanAPeriod) {
    for (const PaceCase& c : PACES) {
        PaceSchedule schedule;
        const PaceClock::time_point zero{};
        ASSERT_EQ(c.calls.size(), c.waits.size()) << c.name;
        for (std::size_t i = 0; i < c.calls.size(); ++i) {
            const auto wake = nextFrameAt(schedule, zero + milliseconds(c.calls[i]), PERIOD);
            EXPECT_EQ(wake, zero + milliseconds(c.waits[i])) << c.name << ", frame " << i + 1;
        }
    }
}

TEST(WindowPacing, RateZeroRunsUnpacedAndRatesGiveTheirPeriods) {
    static_assert(periodOf(0) == PaceClock::duration::zero());
    static_assert(periodOf(30) * 30 <= std::chrono::seconds(1) && periodOf(30) * 30 > std::chrono::milliseconds(999));
    static_assert(periodOf(1000) == std::chrono::milliseconds(1));
    PaceSchedule schedule;
    const PaceClock::time_point t = PaceClock::time_point{} + milliseconds(123);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(nextFrameAt(schedule, t, periodOf(0)), t);
}

// --- The picture's place and scaling -----------------------------------------------------------

struct PlaceCase {
    int width, height;
    PictureRect rect;
};
const PlaceCase PLACES[] = {
    {1920, 1080, {240, 0, 1440, 1080}},  // wider than 4:3: bars left and right
    {1280, 1024, {0, 32, 1280, 960}},    // taller: bars above and below
    {960, 720, {0, 0, 960, 720}},        // exactly 4:3: no bars
    {1000, 600, {100, 0, 800, 600}},
    {1001, 600, {100, 0, 800, 600}},  // an odd leftover: the extra column goes to the right bar
    {800, 601, {0, 0, 800, 600}},     // and the extra row to the bottom one
    {320, 200, {27, 0, 266, 200}},    // the VGA's own size, pixels made 1.2 times as tall
    {641, 481, {0, 0, 641, 480}},     // odd sizes: the leftover row stays black
    {1, 1, {0, 0, 1, 0}},
    {0, 0, {0, 0, 0, 0}},
};

TEST(WindowPicture, PlacedAt4To3CentredInEveryWindow) {
    for (const PlaceCase& c : PLACES) {
        const PictureRect r = placePicture(c.width, c.height);
        EXPECT_EQ(r.x, c.rect.x) << c.width << "x" << c.height;
        EXPECT_EQ(r.y, c.rect.y) << c.width << "x" << c.height;
        EXPECT_EQ(r.w, c.rect.w) << c.width << "x" << c.height;
        EXPECT_EQ(r.h, c.rect.h) << c.width << "x" << c.height;
    }
}

// A picture whose every pixel differs from its neighbours, and a lookup with no two equal
// colours whose four bytes all differ, so that a shifted row, column or byte shows.
std::vector<uint8_t> testPicture(int sourceWidth) {
    std::vector<uint8_t> p(static_cast<std::size_t>(sourceWidth) * SCREEN_HEIGHT);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < sourceWidth; ++x) p[y * sourceWidth + x] = static_cast<uint8_t>(x * 7 + y * 13 + x * y);
    return p;
}
std::array<uint32_t, 256> testLookup() {
    std::array<uint32_t, 256> l{};
    for (uint32_t i = 0; i < 256; ++i)
        l[i] = 0x01000000u * (255 - i) + 0x10000u * i + 0x100u * (i ^ 0x5A) + (i * 3 % 256);
    return l;
}

// The picture is the show's 320x200, or the text screen's 640x200, in the same rectangle.
template <int Bytes>
void checkScaling(int width, int height, int sourceWidth = SCREEN_WIDTH) {
    const auto picture = testPicture(sourceWidth);
    const auto lookup = testLookup();
    const int pitch = width * Bytes + 12;  // rows with padding, as surfaces may have
    const uint8_t FILL = 0xEE;
    std::vector<uint8_t> window(static_cast<std::size_t>(pitch) * height + 1, FILL);
    ScaleMap map;
    makeScaleMap(map, width, height, sourceWidth);
    scalePicture<Bytes>(picture.data(), lookup, map, window.data(), pitch);
    // Per pixel, plainly: inside the 4:3 rectangle the colour of the source pixel under the
    // window pixel's centre; outside it (the bars, the padding) nothing written.
    const PictureRect r = placePicture(width, height);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < pitch; ++x) {
            const int byte = x % Bytes;
            const int px = x / Bytes;
            const bool inside = px < width && px >= r.x && px < r.x + r.w && y >= r.y && y < r.y + r.h;
            uint8_t expected = FILL;
            if (inside) {
                const double sx = (px - r.x + 0.5) * sourceWidth / r.w;
                const double sy = (y - r.y + 0.5) * SCREEN_HEIGHT / r.h;
                const uint32_t colour = lookup[picture[static_cast<int>(sy) * sourceWidth + static_cast<int>(sx)]];
                expected = static_cast<uint8_t>(colour >> (8 * byte));
            }
            wrong += window[static_cast<std::size_t>(y) * pitch + x] != expected;
        }
    EXPECT_EQ(wrong, 0) << width << "x" << height << ", " << Bytes << " bytes a pixel, " << sourceWidth << " wide";
    EXPECT_EQ(window.back(), FILL) << "written past the last row";
}

TEST(WindowPicture, FusedLookupAndScaleMatchesNearestPixelEverywhereAndLeavesTheBars) {
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1920, 1080},
                                                               {1280, 1024},
                                                               {960, 720},
                                                               {1000, 600},
                                                               {641, 481},
                                                               {320, 240},
                                                               {320, 200},
                                                               {200, 150},
                                                               {97, 61}})
        checkScaling<4>(w, h);
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1000, 600}, {641, 481}, {97, 61}}) {
        checkScaling<3>(w, h);
        checkScaling<2>(w, h);
        checkScaling<1>(w, h);
    }
    // The text screen: 640 columns, wider and narrower than the window's rectangle.
    for (const auto& [w, h] :
         std::vector<std::pair<int, int>>{{1280, 1024}, {960, 720}, {853, 640}, {641, 481}, {97, 61}})
        checkScaling<4>(w, h, MAX_PICTURE_WIDTH);
    checkScaling<3>(1000, 600, MAX_PICTURE_WIDTH);
}

// --- The text screen ---------------------------------------------------------------------

std::string rowOf(const TextScreen& screen, int row) {
    return {screen.cells.begin() + row * TEXT_COLUMNS, screen.cells.begin() + (row + 1) * TEXT_COLUMNS};
}
std::string padded(const std::string& text) { return text + std::string(TEXT_COLUMNS - text.size(), ' '); }

// As DOS writes to the console: LF down, CR back, BS left (not past the edge), BEL
// unseen, the 80th character wraps the cursor at once (so an 80-character line and its LF
// leave a blank row), and the 25th row's LF scrolls the screen up.
TEST(WindowTextScreen, BytesAreLaidOutAsTheConsoleDoes) {
    TextScreen screen;
    const std::string lines = "one \n\rtwo\a\b\bo!\n\r\b" + std::string(80, 'x') + "\n\rnext";
    writeText(screen, lines.data(), lines.size());
    EXPECT_EQ(rowOf(screen, 0), padded("one "));
    EXPECT_EQ(rowOf(screen, 1), padded("to!"));
    EXPECT_EQ(rowOf(screen, 2), std::string(80, 'x'));
    EXPECT_EQ(rowOf(screen, 3), padded(""));
    EXPECT_EQ(rowOf(screen, 4), padded("next"));
    EXPECT_EQ(screen.row, 4);
    EXPECT_EQ(screen.column, 4);
    for (int i = 0; i < 21; ++i) writeText(screen, "\n", 1);
    EXPECT_EQ(rowOf(screen, 0), padded("to!"));  // scrolled up by one
    EXPECT_EQ(rowOf(screen, 24), padded(""));
    EXPECT_EQ(screen.row, 24);
}

// Each cell is its glyph, bit 7 leftmost, in the text colour on black.
TEST(WindowTextScreen, DrawnInTheFontLightGreyOnBlack) {
    std::vector<uint8_t> font(2048);
    for (std::size_t i = 0; i < font.size(); ++i) font[i] = static_cast<uint8_t>(i * 37 + 11);
    TextScreen screen;
    writeText(screen, "\x01\xFE\n\rA", 5);
    std::vector<uint8_t> pixels(TEXT_SCREEN_WIDTH * TEXT_SCREEN_HEIGHT, 99);
    drawTextScreen(screen, font.data(), pixels.data());
    int wrong = 0;
    for (int y = 0; y < TEXT_SCREEN_HEIGHT; ++y)
        for (int x = 0; x < TEXT_SCREEN_WIDTH; ++x) {
            const uint8_t code = screen.cells[(y / 8) * TEXT_COLUMNS + x / 8];
            const bool ink = (font[code * 8 + y % 8] << (x % 8)) & 0x80;
            wrong += pixels[y * TEXT_SCREEN_WIDTH + x] != (ink ? TEXT_FOREGROUND : TEXT_BACKGROUND);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(screen.cells[0], 0x01);
    EXPECT_EQ(screen.cells[TEXT_COLUMNS], 'A');
}

// --- The presentation, on SDL's dummy video driver (no display) ------------------------------

// SDL's video on the dummy driver for one test.
class Presentation : public ::testing::Test {
  protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        closePresentation();
        SDL_Quit();
    }
};

std::string glAnswer;  // what the stand-in for GL says renders it
std::string askedGl() { return glAnswer; }

// AUTOMATIC takes the renderer where GL names a GPU, the framebuffer where it names a
// software rasteriser; without GL the renderer is tried (and the framebuffer taken when
// there is none, as on the dummy driver).
TEST_F(Presentation, AutomaticTakesTheRendererOnAGpuAndTheFramebufferOnASoftwareRasteriser) {
    const struct {
        const char* gl;
        PresentPath path;
    } cases[] = {
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", PresentPath::RENDERER},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", PresentPath::RENDERER},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", PresentPath::RENDERER},
        {"", PresentPath::RENDERER},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", PresentPath::FRAMEBUFFER},
        {"softpipe", PresentPath::FRAMEBUFFER},
        {"Software Rasterizer", PresentPath::FRAMEBUFFER},
        {"Google SwiftShader", PresentPath::FRAMEBUFFER},
        {"GDI Generic", PresentPath::FRAMEBUFFER},
        {"Microsoft Basic Render Driver", PresentPath::FRAMEBUFFER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gl);
        glAnswer = c.gl;
        PresentPath path = c.path == PresentPath::RENDERER ? PresentPath::FRAMEBUFFER : PresentPath::RENDERER;
        ASSERT_TRUE(choosePresentation(PresentChoice::AUTOMATIC, path, askedGl)) << SDL_GetError();
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(automaticPath(c.gl), c.path);
        // The dummy driver has no accelerated renderer: the automatic choice falls back.
        SDL_Window* window = SDL_CreateWindow("present", 0, 0, 64, 48, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        ASSERT_TRUE(openPresentation(window, path, false)) << SDL_GetError();
        EXPECT_EQ(presentationPath(), PresentPath::FRAMEBUFFER);
        EXPECT_EQ(std::string(presentationDescription()),
                  std::string("the framebuffer (dummy, ") +
                      (*c.gl ? "GL renders with " + glAnswer : "GL could not be had") + ")");
        closePresentation();
        SDL_DestroyWindow(window);
    }
    // Asked for by name, the choice is the one asked; a renderer asked for has no fallback
    // but SDL's software renderer.
    glAnswer = "llvmpipe";
    PresentPath path = PresentPath::FRAMEBUFFER;
    ASSERT_TRUE(choosePresentation(PresentChoice::RENDERER, path, askedGl));
    EXPECT_EQ(path, PresentPath::RENDERER);
    ASSERT_TRUE(choosePresentation(PresentChoice::FRAMEBUFFER, path, askedGl));
    EXPECT_EQ(path, PresentPath::FRAMEBUFFER);
}

uint32_t pixelAt(SDL_Surface* surface, int x, int y) {
    uint32_t pixel = 0;
    std::memcpy(&pixel, static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, 4);
    return pixel;
}

// A window surface SDL makes anew at the size of the one before (after a resize there and
// back) holds anything: the full redraw that follows draws the bars as well as the picture.
TEST_F(Presentation, AWindowSurfaceMadeAnewAtTheSameSizeGetsItsBarsRedrawn) {
    SDL_Window* window = SDL_CreateWindow("present", 0, 0, 640, 400, 0);  // wider than 4:3: bars left and right
    ASSERT_NE(window, nullptr) << SDL_GetError();
    PresentPath path = PresentPath::RENDERER;
    ASSERT_TRUE(choosePresentation(PresentChoice::FRAMEBUFFER, path));
    ASSERT_TRUE(openPresentation(window, path, false)) << SDL_GetError();
    ColourRegisters registers;
    registers.level.fill(63);  // every colour white
    const std::vector<uint8_t> picture(SCREEN_WIDTH * SCREEN_HEIGHT, 9);
    presentPicture(picture.data(), registers);

    SDL_Surface* surface = SDL_GetWindowSurface(window);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->format->BytesPerPixel, 4);
    const uint32_t black = SDL_MapRGB(surface->format, 0, 0, 0), white = SDL_MapRGB(surface->format, 255, 255, 255);
    EXPECT_EQ(pixelAt(surface, 5, 200), black);
    EXPECT_EQ(pixelAt(surface, 320, 200), white);

    for (const bool resized : {true, false}) {
        SCOPED_TRACE(resized ? "a new surface at the same size" : "the same surface, exposed");
        if (resized) {
            SDL_SetWindowSize(window, 500, 400);
            SDL_SetWindowSize(window, 640, 400);
        }
        surface = SDL_GetWindowSurface(window);  // what the presentation takes next
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(surface->w, 640);
        SDL_FillRect(surface, nullptr, white);  // whatever the new surface holds
        presentationInvalidated();
        presentPicture(picture.data(), registers);
        EXPECT_EQ(pixelAt(surface, 5, 200), black);
        EXPECT_EQ(pixelAt(surface, 634, 5), black);
        EXPECT_EQ(pixelAt(surface, 320, 200), white);
    }
    closePresentation();
    SDL_DestroyWindow(window);
}

}  // namespace
