// progress.cpp -- the progress line's text.
#include "platform/record/progress.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// "45 s", "3 min 05 s", "1 h 02 min".
std::string duration(double seconds) {
    // Rounded before the unit is chosen, so 59.6 becomes 60 and reads "1 min 00 s", not "60 s".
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
    // Keeps zero out of both divisions below. The recorder also passes 0 seconds while completing
    // the file, to get the count alone.
    if (seconds <= 0 || done <= 0) return text;
    // 812 frames in 12.7 s give 63.9, shown as 64; the 1108 left are divided by the unrounded
    // rate: 17 s.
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

std::string fitted(const std::string& line, int columns) {
    // A line of exactly `columns` characters is already one too long.
    if (columns <= 0 || line.size() < static_cast<size_t>(columns)) return line;
    const size_t room = static_cast<size_t>(columns) - 1;
    std::string text = line;
    constexpr const char* PACE = " frames/s";
    if (const size_t pace = text.find(PACE); pace != std::string::npos) {
        // Cuts from the comma before the pace through " frames/s", so "(42%), 64 frames/s, 17 s
        // left" becomes "(42%), 17 s left".
        const size_t start = text.rfind(", ", pace);
        if (start != std::string::npos) text.erase(start, pace + std::strlen(PACE) - start);
    }
    if (text.size() <= room) return text;
    constexpr const char* NAME = "bbstro-record: ";
    // rfind from position 0 matches only at the start of the line.
    if (text.rfind(NAME, 0) == 0) text.erase(0, std::strlen(NAME));
    if (text.size() > room) text.resize(room);
    return text;
}

std::string overwrite(const std::string& previous, const std::string& text) {
    std::string out = "\r" + text;
    // A 40-character line replaced by 34 gets six blanks, then six backspaces.
    if (previous.size() > text.size()) {
        const size_t blanks = previous.size() - text.size();
        out += std::string(blanks, ' ') + std::string(blanks, '\b');
    }
    return out;
}
