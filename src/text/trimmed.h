// trimmed.h -- a text without the blanks at its ends: a board's values lose their spaces
// (the check, the build's reading of board.cmake, the web editor's measure), a drop file's
// lines their spaces and tabs. Header only, so that the build machine's bbstro-board-data
// has it as the programs do.
#pragma once

#include <string>
#include <string_view>

// `s` without the characters of `blanks` at either end (empty when it holds nothing else),
// a view into `s`.
inline std::string_view trimmedView(std::string_view s, std::string_view blanks = " ") {
    const std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// The same as a string of its own.
inline std::string trimmed(std::string_view s, std::string_view blanks = " ") {
    return std::string(trimmedView(s, blanks));
}
