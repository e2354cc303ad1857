// interrupts_windows.cpp -- the interrupts of interrupts.h as console control events.
#include <windows.h>

#include "platform/os/console.h"
#include "platform/os/interrupts.h"

namespace os {

namespace {

constexpr DWORD CLEAN_UP_WAIT_MS = 10000;  // longer than the system waits for a closing console

volatile LONG caught;  // the event's code + 1; 0 while none has come

// Runs on a thread of its own. Ctrl+C and Ctrl+Break only leave the flag; for the console
// closing, logging off and shutting down the process ends as soon as this returns, so it
// waits here while the main thread cleans up and ends the process itself.
BOOL WINAPI onControl(DWORD event) {
    InterlockedExchange(&caught, static_cast<LONG>(event + 1));
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(CLEAN_UP_WAIT_MS);
    return TRUE;
}

DWORD WINAPI endAtOnce(void*) { return 0; }

}  // namespace

// A thread is started and ended first. Under wine a process's first thread end loads the
// C library's unwinder from disk, under the lock the process's own exit needs; were that
// first end the handler's thread, ending as the main thread ends the process, the load
// would hold up the exit, and on a loaded machine wine's server kills a process that has
// not gone half a second after its exit began (SIGKILL instead of the interrupt's status).
// On Windows it is one short thread more.
void catchInterrupts() {
    if (HANDLE thread = CreateThread(nullptr, 0, endAtOnce, nullptr, 0, nullptr)) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    SetConsoleCtrlHandler(onControl, TRUE);
}

const char* interruptedBy() {
    switch (caught) {
        case 0:
            return nullptr;
        case CTRL_C_EVENT + 1:
            return "Ctrl+C";
        case CTRL_BREAK_EVENT + 1:
            return "Ctrl+Break";
        case CTRL_CLOSE_EVENT + 1:
            return "the console closing";
        case CTRL_LOGOFF_EVENT + 1:
            return "logging off";
        default:
            return "shutting down";
    }
}

// STATUS_CONTROL_C_EXIT, the status the system's own handler ends a process with.
// The console's code page goes back first: ExitProcess runs no exit handlers.
void endInterrupted() {
    restoreConsole();
    ExitProcess(CONTROL_C_EXIT);
}

// Windows has neither SIGPIPE nor SIGXFSZ: such writes already fail with an error.
void letWritesFail() {}

}  // namespace os
