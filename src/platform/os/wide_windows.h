// wide_windows.h -- the program's UTF-8 text as Windows' UTF-16 and back: paths, arguments
// and messages at each call into the system. Windows only: the _windows sides of os/ and
// bbstro.scr use it.
#pragma once

#include <string>
#include <string_view>

namespace os {

// Text a user typed may be anything: what is not UTF-8 becomes U+FFFD, as the system
// converts it.
std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace os
