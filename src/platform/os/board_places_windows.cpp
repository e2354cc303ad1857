// board_places_windows.cpp -- the places of a board file on Windows.
#include <windows.h>

#include "platform/os/board_places.h"

namespace os {

namespace {

std::string utf8(const wchar_t* text, int length) {
    // The first call only measures. With an explicit length no terminating zero is counted, and a
    // failure or empty text gives an empty string.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? n : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, s.data(), n, nullptr, nullptr);
    return s;
}

}  // namespace

std::vector<std::string> boardPlaces() {
    std::vector<std::string> places;
    std::wstring exe(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    // Zero is a failure, and a result equal to the buffer's size means the path was cut short.
    if (n > 0 && n < exe.size()) {
        exe.resize(n);
        const std::size_t slash = exe.find_last_of(L"\\/");
        // The slash is kept, so C:\show\a.exe gives C:\show\board.toml.
        if (slash != std::wstring::npos) places.push_back(utf8(exe.data(), static_cast<int>(slash + 1)) + "board.toml");
    }
    std::wstring appData(32768, L'\0');
    const DWORD m = GetEnvironmentVariableW(L"APPDATA", appData.data(), static_cast<DWORD>(appData.size()));
    // When the buffer is too small the call returns the size needed, which this upper test
    // rejects.
    if (m > 0 && m < appData.size())
        places.push_back(utf8(appData.data(), static_cast<int>(m)) + "\\bbstro\\board.toml");
    return places;
}

}  // namespace os
