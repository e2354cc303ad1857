// windows_helper.cpp -- what the wine tests need of another Windows program:
//
//   bbstro-windows-helper hold PATH      opens PATH as most programs do (sharing it for
//                                        reading only), prints "held", and keeps it open
//                                        until standard input ends.
//   bbstro-windows-helper window X Y W H makes a borderless window at (X, Y), W x H, as
//                                        the Screen Saver Settings dialog's preview box,
//                                        prints its HWND in decimal, and destroys it when
//                                        standard input ends.
//   bbstro-windows-helper arguments A... prints each argument as the programs take them
//                                        (console.h's programArguments), a line each, in
//                                        UTF-8, then "main: " and the first as main got it.
//                                        This program has no manifest making its ANSI code
//                                        page UTF-8: it runs as the programs do on Windows
//                                        before 10 1903, which reads no such manifest.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/console.h"
#include "platform/os/wide_windows.h"

namespace {

HWND window;

DWORD WINAPI waitForEndOfInput(LPVOID) {
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
    return 0;
}

LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(hwnd, message, w, l);
}

int hold(const char* path) {
    HANDLE file = CreateFileW(os::wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open %s: error %lu\n", path, GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    CloseHandle(file);
    return 0;
}

int makeWindow(int x, int y, int width, int height) {
    WNDCLASSW type = {};
    type.lpfnWndProc = windowProcedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));  // not black: the bars must be drawn
    type.lpszClassName = L"bbstro-preview-box";
    RegisterClassW(&type);
    window = CreateWindowExW(0, type.lpszClassName, L"bbstro-preview-box", WS_POPUP | WS_VISIBLE, x, y, width, height,
                             nullptr, nullptr, type.hInstance, nullptr);
    if (!window) return 1;
    std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
    std::fflush(stdout);
    CreateThread(nullptr, 0, waitForEndOfInput, nullptr, 0, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && !std::strcmp(argv[1], "arguments")) {
        const std::vector<std::string> arguments = programArguments(argc, argv);
        for (std::size_t i = 2; i < arguments.size(); ++i) std::printf("%s\n", arguments[i].c_str());
        std::printf("main: %s\n", argc > 2 ? argv[2] : "");
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc == 3 && !std::strcmp(argv[1], "hold")) return hold(argv[2]);
    if (argc == 6 && !std::strcmp(argv[1], "window"))
        return makeWindow(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    std::fprintf(stderr, "usage: bbstro-windows-helper hold PATH | window X Y W H | arguments A...\n");
    return 2;
}
