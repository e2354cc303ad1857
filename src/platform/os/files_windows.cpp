// files_windows.cpp -- the file operations of files.h on Windows. Paths are the program's
// own UTF-8 strings (console.h's programArguments gives them so on every Windows version),
// converted to the system's UTF-16 at each call; both separators work.
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/os/files.h"
#include "platform/os/wide_windows.h"

namespace os {

namespace {

constexpr const char* TEMPORARY_PREFIX = ".bbstro-record-";
constexpr int NAME_TRIES = 100;

// The system's words for an error code, without the closing full stop and line break.
std::string systemText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = n && text ? narrow(std::wstring(text, n)) : "error " + std::to_string(code);
    LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.' || out.back() == ' '))
        out.pop_back();
    return out;
}

std::string lastError() { return systemText(GetLastError()); }

bool notThere(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Six letters that differ between calls and processes; exclusive creation settles the rest.
std::string freshLetters() {
    static unsigned counter;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    uint64_t x = static_cast<uint64_t>(now.QuadPart) ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^
                 (static_cast<uint64_t>(++counter) * 0x9E3779B97F4A7C15ull);
    std::string letters;
    for (int i = 0; i < 6; ++i) {  // splitmix64
        x += 0x9E3779B97F4A7C15ull;
        uint64_t z = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        letters += "abcdefghijklmnopqrstuvwxyz0123456789"[(z ^ (z >> 31)) % 36];
    }
    return letters;
}

std::string join(const std::string& directory, const std::string& name) {
    return directory.empty() || isSeparator(directory.back()) ? directory + name : directory + "\\" + name;
}

// A C stream on `handle`, which it then owns (closed with it, or here when it cannot be made).
FILE* streamOf(HANDLE handle, bool writing, std::string& reason) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), (writing ? _O_WRONLY : _O_RDONLY) | _O_BINARY);
    if (fd < 0) {
        reason = std::strerror(errno);
        CloseHandle(handle);
        return nullptr;
    }
    FILE* file = _fdopen(fd, writing ? "wb" : "rb");
    if (!file) {
        reason = std::strerror(errno);
        _close(fd);
    }
    return file;
}

FILE* openedForWriting(HANDLE handle, std::string& reason) { return streamOf(handle, true, reason); }

HANDLE handleOf(FILE* file) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))); }

// The permissions (the access list) of `like` given to the file behind `handle`, as far
// as the system lets us; a file without them keeps its folder's inherited ones.
void takePermissions(HANDLE handle, const std::string& like) {
    PACL access = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring name = wide(like);
    if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &access,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return;
    SetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, access, nullptr);
    LocalFree(descriptor);
}

}  // namespace

std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    const bool drive = path.size() >= 2 && path[1] == ':';
    if (slash == std::string::npos) return drive ? path.substr(0, 2) : ".";
    if (slash == 0 || (drive && slash == 2)) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    if (slash != std::string::npos) return path.substr(slash + 1);
    return path.size() >= 2 && path[1] == ':' ? path.substr(2) : path;
}

// Windows refuses a name longer than its drives take (255 characters) and,
// for a program that has not declared itself long-path aware (these have not: Windows 7
// and 8 cannot), a full path of MAX_PATH characters or more. Said before anything is
// written: otherwise the rename at the end fails, after the whole recording, as "File not
// found".
bool nameFits(const std::string& path, std::string& reason) {
    const std::wstring name = wide(path);
    const DWORD n = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    std::wstring full(n, L'\0');
    const DWORD m = n ? GetFullPathNameW(name.c_str(), n, full.data(), nullptr) : 0;
    if (m == 0 || full.rfind(L"\\\\", 0) == 0) return true;  // a device or UNC path: the system says
    full.resize(m);
    // NTFS, FAT32, exFAT and ReFS all take 255 UTF-16 units a name.
    constexpr std::size_t longest = 255;
    size_t start = 3;
    while (start < full.size()) {
        size_t end = full.find(L'\\', start);
        if (end == std::wstring::npos) end = full.size();
        if (end - start > longest) {
            reason = "the name " + narrow(full.substr(start, end - start)) + " is " + std::to_string(end - start) +
                     " characters long; a name may have at most " + std::to_string(longest);
            return false;
        }
        start = end + 1;
    }
    if (full.size() >= MAX_PATH) {
        reason = "its full path is " + std::to_string(full.size()) + " characters long; Windows takes at most " +
                 std::to_string(MAX_PATH - 1) + " (a shorter folder or name will do)";
        return false;
    }
    return true;
}

bool kindOf(const std::string& path, Kind& kind, std::string& reason) {
    if (!nameFits(path, reason)) return false;
    const std::wstring name = wide(path);
    // Opened without access, following links, to ask the system what is there.
    HANDLE handle = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (!notThere(code)) {
            reason = systemText(code);
            return false;
        }
        kind = Kind::MISSING;
        return true;
    }
    const DWORD type = GetFileType(handle);
    BY_HANDLE_FILE_INFORMATION info;
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE)
        kind = Kind::STREAM;
    else if (type == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info))
        kind = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? Kind::DIRECTORY : Kind::REGULAR;
    else
        kind = Kind::OTHER;
    CloseHandle(handle);
    return true;
}

FILE* openForReading(const std::string& path, std::string& reason) {
    if (!nameFits(path, reason)) return nullptr;
    HANDLE handle =
        CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        reason = lastError();
        return nullptr;
    }
    return streamOf(handle, false, reason);
}

bool resolveLinks(const std::string& path, std::string& resolved, std::string& reason) {
    const std::wstring name = wide(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (!notThere(code)) {
            reason = systemText(code);
            return false;
        }
        resolved = path;  // a name to be created
        return true;
    }
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // Absolute and without "." or "..", so that its folder and name are real.
        const DWORD n = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
        std::wstring full(n, L'\0');
        const DWORD m = n ? GetFullPathNameW(name.c_str(), n, full.data(), nullptr) : 0;
        full.resize(m);
        resolved = m ? narrow(full) : path;
        return true;
    }
    HANDLE handle = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        reason = "a link to nothing is not followed: " + lastError();
        return false;
    }
    std::wstring final(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    if (n >= final.size()) {
        final.resize(n + 1);
        n = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    }
    const DWORD code = GetLastError();
    CloseHandle(handle);
    if (n == 0) {
        reason = systemText(code);
        return false;
    }
    final.resize(n);
    // "\\?\C:\dir\file" and "\\?\UNC\server\share\file" as the usual names.
    if (final.rfind(L"\\\\?\\UNC\\", 0) == 0)
        final = L"\\\\" + final.substr(8);
    else if (final.rfind(L"\\\\?\\", 0) == 0)
        final = final.substr(4);
    resolved = narrow(final);
    return true;
}

FILE* createTemporaryFile(const std::string& directory, std::string& path, std::string& reason) {
    for (int tries = 0; tries < NAME_TRIES; ++tries) {
        const std::string name = join(directory, TEMPORARY_PREFIX + freshLetters());
        // Not shared: nobody else opens it until it is complete and closed.
        HANDLE handle = CreateFileW(wide(name).c_str(), GENERIC_WRITE | WRITE_DAC, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
            reason = systemText(code);
            return nullptr;
        }
        FILE* file = openedForWriting(handle, reason);
        if (!file) DeleteFileW(wide(name).c_str());
        path = name;
        return file;
    }
    reason = systemText(ERROR_FILE_EXISTS);
    return nullptr;
}

bool completeFile(FILE* file, const std::string& like, std::string& reason) {
    errno = 0;
    bool ok = std::fflush(file) == 0 && !std::ferror(file);
    if (!ok) reason = std::strerror(errno ? errno : EIO);
    if (ok && !like.empty() && GetFileAttributesW(wide(like).c_str()) != INVALID_FILE_ATTRIBUTES)
        takePermissions(handleOf(file), like);
    if (ok && !FlushFileBuffers(handleOf(file))) {
        reason = lastError();
        ok = false;
    }
    if (std::fclose(file) != 0 && ok) {
        reason = std::strerror(errno);
        ok = false;
    }
    return ok;
}

bool replaceFile(const std::string& from, const std::string& to, std::string& reason) {
    if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        reason = lastError();
        return false;
    }
    return true;
}

FILE* openStream(const std::string& path, std::string& reason) {
    // Read access too where the device gives it: a console says it is one (GetConsoleMode)
    // only to a handle that may read.
    HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        handle = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        reason = lastError();
        return nullptr;
    }
    return openedForWriting(handle, reason);
}

void setBinary(FILE* stream) { (void)_setmode(_fileno(stream), _O_BINARY); }

// A console, not merely a character device: the C runtime's _isatty says yes to NUL too.
bool isTerminal(FILE* stream) {
    HANDLE handle = handleOf(stream);
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

int terminalColumns(FILE* stream) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!isTerminal(stream) || !GetConsoleScreenBufferInfo(handleOf(stream), &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

bool createTemporaryDirectory(const std::string& parent, std::string& path, std::string& reason) {
    for (int tries = 0; tries < NAME_TRIES; ++tries) {
        const std::string name = join(parent, TEMPORARY_PREFIX + freshLetters());
        if (CreateDirectoryW(wide(name).c_str(), nullptr)) {
            path = name;
            return true;
        }
        const DWORD code = GetLastError();
        if (code != ERROR_ALREADY_EXISTS) {
            reason = systemText(code);
            return false;
        }
    }
    reason = systemText(ERROR_ALREADY_EXISTS);
    return false;
}

FILE* createFileIn(const std::string& directory, const std::string& name, std::string& reason) {
    const std::wstring full = wide(join(directory, name));
    // CREATE_NEW fails on any existing name, a link included: nothing is followed.
    HANDLE handle = CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        reason = lastError();
        return nullptr;
    }
    FILE* file = openedForWriting(handle, reason);
    if (!file) DeleteFileW(full.c_str());
    return file;
}

bool listDirectory(const std::string& path, std::vector<std::string>& names, std::string& reason) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide(join(path, "*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        reason = lastError();
        return false;
    }
    names.clear();
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(narrow(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

bool isPlainFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
}

bool replaceDirectory(const std::string& fresh, const std::string& target, std::string& old, std::string& reason) {
    old.clear();
    const std::wstring freshName = wide(fresh), targetName = wide(target);
    if (GetFileAttributesW(targetName.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (!MoveFileExW(freshName.c_str(), targetName.c_str(), MOVEFILE_WRITE_THROUGH)) {
            reason = lastError();
            return false;
        }
        return true;
    }
    // A directory cannot be renamed over another: the old one goes aside first, and comes
    // back if the new one cannot take its place.
    for (int tries = 0; tries < NAME_TRIES; ++tries) {
        const std::string aside = join(parentOf(target), TEMPORARY_PREFIX + freshLetters());
        const std::wstring asideName = wide(aside);
        if (!MoveFileExW(targetName.c_str(), asideName.c_str(), MOVEFILE_WRITE_THROUGH)) {
            const DWORD code = GetLastError();
            if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) continue;
            reason = systemText(code);
            return false;
        }
        if (!MoveFileExW(freshName.c_str(), targetName.c_str(), MOVEFILE_WRITE_THROUGH)) {
            reason = lastError();
            MoveFileExW(asideName.c_str(), targetName.c_str(), MOVEFILE_WRITE_THROUGH);
            return false;
        }
        old = aside;
        return true;
    }
    reason = systemText(ERROR_ALREADY_EXISTS);
    return false;
}

void removeFile(const std::string& path) { DeleteFileW(wide(path).c_str()); }

void removeDirectory(const std::string& path) { RemoveDirectoryW(wide(path).c_str()); }

std::string reservedDevice(const std::string& path) {
    static const char* const DEVICES[] = {"CON", "CONIN$", "CONOUT$", "PRN", "AUX", "NUL"};
    std::string stem = nameOf(path);
    stem = stem.substr(0, stem.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (char& c : stem)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const char* device : DEVICES)
        if (stem == device) return stem;
    // COM0-COM9 and LPT0-LPT9, and with a superscript one, two or three (UTF-8).
    if (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) {
        const std::string digit = stem.substr(3);
        if ((digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" || digit == "\xC2\xB2" ||
            digit == "\xC2\xB3")
            return stem;
    }
    return {};
}

bool replaceable(const std::string& path, std::string& reason) {
    // Replacing and removing both need delete access, which a program holding the file open
    // without sharing it for deletion (most do) denies.
    HANDLE handle = CreateFileW(wide(path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        const DWORD attributes = GetFileAttributesW(wide(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
            reason = "it is marked read-only";
            return false;
        }
        return true;
    }
    const DWORD code = GetLastError();
    if (notThere(code)) return true;
    reason = code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION
                 ? "another program has it open; close it there and try again"
                 : systemText(code);
    return false;
}

bool writesInto(FILE* stream, const std::string& path) {
    const HANDLE out = handleOf(stream);
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    if (out == INVALID_HANDLE_VALUE || GetFileType(out) != FILE_TYPE_DISK || !GetFileInformationByHandle(out, &a))
        return false;
    const HANDLE named = CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    const bool same = GetFileInformationByHandle(named, &b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                      a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(named);
    return same;
}

}  // namespace os
