// progress.cpp -- the progress line's text.
#include "platform/record/progress.h"

#include <cmath>
#include <cstdio>

namespace {

// "45 s", "3 min 05 s", "1 h 02 min".
std::string duration(double seconds) {
    const long s = std::lround(seconds);
    char text[32];
    if (s < 60)
        std::snprintf(text, sizeof text, "%ld s", s);
    else if (s < 3600)
        std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld h %02ld min", s / 3600, s / 60 % 60);
    return text;
}

}  // namespace

std::string progressText(long done, long count, double seconds, bool finished) {
    // Floored, so that 100% means done.
    const long percent = count > 0 ? done * 100 / count : 100;
    std::string text =
        "frame " + std::to_string(done) + " of " + std::to_string(count) + " (" + std::to_string(percent) + "%)";
    if (seconds <= 0 || done <= 0) return text;
    const double rate = static_cast<double>(done) / seconds;
    char pace[32];
    std::snprintf(pace, sizeof pace, ", %.0f frames/s", rate);
    text += pace;
    if (finished)
        text += ", done in " + duration(seconds);
    else
        text += ", " + duration(static_cast<double>(count - done) / rate) + " left";
    return text;
}

std::string overwrite(const std::string& previous, const std::string& text) {
    std::string out = "\r" + text;
    if (previous.size() > text.size()) {
        const size_t blanks = previous.size() - text.size();
        out += std::string(blanks, ' ') + std::string(blanks, '\b');
    }
    return out;
}
