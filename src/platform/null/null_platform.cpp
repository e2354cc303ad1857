// null_platform.cpp -- the null platform: no display, every call recorded (the unit
// tests, the benchmarks and the frame finder run the show on it). A new backend starts
// as a copy of this file.
#include "platform/null/null_platform.h"

#include <cstring>

#include "driver/driver.h"
#include "platform/common/colour_registers.h"

namespace fake {

Platform platform;

void log(std::string call) {
    if (platform.logCalls) platform.calls.push_back(std::move(call));
}

void reset() {
    platform = Platform{};
    screen.fill(0xAA);  // not black: setVideoMode must clear it
}

int runToExit() {
    try {
        runShow();
    } catch (const Exit& e) {
        return e.status;
    }
}

}  // namespace fake

Surface screen;

void setVideoMode(uint8_t mode) {
    fake::log("setVideoMode " + std::to_string(mode));
    if (mode == MODE_GRAPHICS_320X200) screen.fill(0);
}

void loadPalette(const uint8_t* levels768) {
    fake::log("loadPalette");
    storePalette(levels768);
}

void setPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    fake::log("setPaletteEntry " + std::to_string(index) + " " + std::to_string(red) + " " + std::to_string(green) +
              " " + std::to_string(blue));
    storePaletteEntry(index, red, green, blue);
}

void showScreen() {
    ++fake::platform.framesShown;
    fake::log("showScreen");
    if (fake::platform.framesShown == fake::platform.keyArrivesAfterFrame) ++fake::platform.keysWaiting;
    if (fake::platform.onShow) fake::platform.onShow();
}

bool keyWaiting() { return fake::platform.keysWaiting > 0; }

void readKey() {
    fake::log("readKey");
    if (fake::platform.keysWaiting > 0) --fake::platform.keysWaiting;
}

void printDollarString(const char* text) {
    fake::log("printDollarString");
    fake::platform.output.assign(text, std::strcspn(text, "$"));
}

void exitProgram(int status) {
    fake::log("exitProgram " + std::to_string(status));
    throw fake::Exit{status};
}
