// board_places_windows.cpp -- the places of a board file on Windows.
#include <windows.h>

#include "platform/os/board_places.h"
#include "platform/os/wide_windows.h"

namespace os {

std::vector<std::string> boardPlaces() {
    std::vector<std::string> places;
    std::wstring exe(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    // A path too long for the buffer is cut and returns the full 32768, a failure returns 0;
    // either way this place is left out.
    if (n > 0 && n < exe.size()) {
        exe.resize(n);
        // The separator is kept: C:\bin\show.exe gives C:\bin\board.toml.
        const std::size_t slash = exe.find_last_of(L"\\/");
        if (slash != std::wstring::npos)
            places.push_back(narrow(std::wstring_view(exe.data(), slash + 1)) + "board.toml");
    }
    std::wstring appData(32768, L'\0');
    const DWORD m = GetEnvironmentVariableW(L"APPDATA", appData.data(), static_cast<DWORD>(appData.size()));
    // When the buffer is too small, m is the size needed, not a length copied.
    if (m > 0 && m < appData.size())
        places.push_back(narrow(std::wstring_view(appData.data(), m)) + "\\bbstro\\board.toml");
    return places;
}

}  // namespace os
