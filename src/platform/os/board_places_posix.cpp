// board_places_posix.cpp -- the places of a board file on a POSIX system.
#include <cstdlib>

#include "platform/os/board_places.h"

namespace os {

std::vector<std::string> boardPlaces() {
    std::vector<std::string> places;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (config && config[0] == '/')  // a relative one is to be ignored, as the XDG rules say
        places.push_back(std::string(config) + "/bbstro/board.toml");
    else if (home && *home)
        places.push_back(std::string(home) + "/.config/bbstro/board.toml");
    places.emplace_back("/etc/bbstro/board.toml");
    return places;
}

}  // namespace os
