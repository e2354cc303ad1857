// progress.h -- the recorder's progress line on a terminal: frames done of frames asked,
// the percentage, the pace and the time left, rewritten in place (a carriage return, the
// old line's leftover blanked) and ended with a newline.
#pragma once

#include <string>

// The line after `done` of `count` frames in `seconds`: "frame 812 of 1920 (42%), 64
// frames/s, 17 s left"; with `finished`, the time taken instead of the time left. The pace
// and the time left are left out until a frame has taken measurable time.
std::string progressText(long done, long count, double seconds, bool finished);

// `line` made to fit a terminal `columns` wide (0: not known, left as it is) in its first
// columns - 1, the last one left free so that no terminal wraps it: the pace goes first,
// then the program's name in front; what is still too long is cut.
std::string fitted(const std::string& line, int columns);

// `text` written over `previous` (the line on the terminal now), in place: "\r", the text,
// blanks over what is left of the previous line, then as many backspaces (so the cursor
// ends after the text).
std::string overwrite(const std::string& previous, const std::string& text);
