// faults_screen.h -- a bad board's faults as the 80x25 text screen shows them, for a program
// started where nobody reads its standard error (a desktop menu, Explorer, a screensaver):
// the window shows them instead of the show, as a console would have printed them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The screen's last line where a key or a click ends the program that shows it.
constexpr std::string_view KEY_CLOSES_FAULTS_SCREEN = "A key or a click closes this screen.";

// The screen's text as code page 437 bytes, each line ended by CR LF: a heading, one line
// of each fault ("FILE:LINE: key: rule"; one longer than 79 characters goes on over the
// next lines), what to do and `lastLine` (ASCII), which says how the screen goes away: ""
// leaves it out, where nothing the user does there closes it (a saver in its own window, a
// preview). Nothing scrolls: at most 24 lines, the faults that do not fit counted on the
// last. A character the font lacks is shown as "?".
std::string faultsScreenText(const std::vector<std::string>& faults, std::string_view lastLine);
