// interrupts.h -- requests to stop a console program, caught so that it can clean up
// first: interrupts_posix.cpp (SIGINT, SIGTERM, SIGHUP, SIGQUIT) and interrupts_windows.cpp
// (Ctrl+C, Ctrl+Break, the console closing, logging off, shutting down); the build links
// the one for its system.
//
// Contract: after catchInterrupts(), a request to stop only sets a flag. The program looks
// at interruptedBy() at its own safe points (between frames), removes what it must, and
// calls endInterrupted(). Blocking writes are not restarted on POSIX after a signal, so a
// write that waits on a slow reader returns with an error and the program gets to look.
// On Windows the system waits for the handler while the console closes; endInterrupted
// ends the process from the main thread, before the system's few seconds are up.
#pragma once

namespace os {

void catchInterrupts();

// The name of the request that came ("SIGHUP", "Ctrl+C", ...), or null while none has.
const char* interruptedBy();

// Ends the program after an interrupt as the request itself would have: POSIX re-raises
// the signal with its default action, so a shell sees the process die of it.
[[noreturn]] void endInterrupted();

// Writes to a closed pipe or past a file size limit fail with EPIPE or EFBIG instead of
// killing the process, so the failure can be reported and cleaned up.
void letWritesFail();

}  // namespace os
