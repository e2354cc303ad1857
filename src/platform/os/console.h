// console.h -- standard output, where the show's text goes once the graphics are gone: the
// bytes go out unchanged, and a failure to write them is told to the caller, not lost.
#pragma once

#include <cstddef>
#include <string>

// Called once at start-up, before a display or any file is opened.
// POSIX: SIGPIPE is ignored, so a write to a closed pipe fails with EPIPE and is reported
// instead of killing the program; a closed standard output is noted and its descriptor
// held by /dev/null, so that no connection or file opened later takes descriptor 1 and
// receives the text. SIGHUP (the terminal closing) is caught and noted (consoleHungUp).
// Windows: standard output is put in binary mode, so LF is not turned into CR LF.
void prepareConsole();

// Writes `count` bytes to standard output unchanged, all of them, and flushes. Returns
// true when every byte went out; otherwise false, with `reason` set to a short plain cause
// ("standard output is closed", "Broken pipe", "No space left on device").
bool writeConsole(const char* bytes, std::size_t count, std::string& reason);

// True once the terminal the program was started from has hung up (SIGHUP): the show
// ends then as on SIGTERM, through the exit sequence. Always false where there is no such
// signal.
bool consoleHungUp();

// True when the console the program writes to is its own alone: Windows made it for this
// program (started from Explorer, not from a Command Prompt), it closes with the program,
// and standard output goes to it. Nobody will read what is printed there once the program
// ends. Always false on POSIX, where a terminal outlives the program.
bool consoleIsOwnAlone();
