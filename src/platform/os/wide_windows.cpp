// wide_windows.cpp -- UTF-8 and UTF-16 through the system's own conversions.
#include "platform/os/wide_windows.h"

#include <windows.h>

namespace os {

std::wstring wide(std::string_view utf8) {
    // A length of zero is an error to the system's conversion, so empty text returns here.
    if (utf8.empty()) return std::wstring();
    // With no output buffer the call only counts; the explicit length means no terminator is
    // included: "é", two bytes, gives 1.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(n > 0 ? static_cast<std::size_t>(n) : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) return std::string();
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
    // A failed count gives 0, so the caller gets an empty string.
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace os
