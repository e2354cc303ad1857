// light_paths.cpp -- the light paths.
#include "tables/light_paths.h"

#include <cmath>
#include <numbers>

namespace {

LightPoint pointAtAngle(int degrees) {
    const double t = degrees * std::numbers::pi / 180.0;
    // No whole-degree value of 128 sin or 128 cos lies within 0.0017 of a half.
    const int s = static_cast<int>(std::lround(128.0 * std::sin(t)));
    const int c = static_cast<int>(std::lround(128.0 * std::cos(t)));
    // >> on a negative int is an arithmetic shift (guaranteed since C++20): a floor.
    return {static_cast<int16_t>(ELLIPSE_CENTRE_X + ((s * ELLIPSE_HALF_WIDTH) >> 7)),
            static_cast<int16_t>(ELLIPSE_CENTRE_Y + ((c * ELLIPSE_HALF_HEIGHT) >> 7))};
}

}  // namespace

void buildLightPaths(LightPath& first, LightPath& second) {
    for (int i = 0; i < LIGHT_PATH_LENGTH; ++i) first[i] = pointAtAngle(i);
    for (int i = 0; i < LIGHT_PATH_LENGTH; ++i) second[i] = pointAtAngle(360 - i);
}
