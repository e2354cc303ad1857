// board_places.h -- where a board file is looked for when none is named, in order:
// board_places_posix.cpp and board_places_windows.cpp implement it for their systems.
//   POSIX: $XDG_CONFIG_HOME/bbstro/board.toml (when set to an absolute path, else
//     $HOME/.config/bbstro/board.toml), then /etc/bbstro/board.toml (the whole machine's).
//   Windows: board.toml in the folder of the running exe, then
//     %APPDATA%\bbstro\board.toml.
// Paths are UTF-8. A place whose environment variable is unset or empty is left out.
#pragma once

#include <string>
#include <vector>

namespace os {

std::vector<std::string> boardPlaces();

}  // namespace os
