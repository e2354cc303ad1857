// console.h -- standard output, where the show's text goes once the graphics are gone: the
// bytes go out unchanged, and a failure to write them is told to the caller, not lost.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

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

// The command line as UTF-8 text. Windows: converted from the system's own UTF-16 command
// line, so that a name in any script arrives whole on every Windows version (the ANSI code
// page that main's arguments come in is UTF-8 only from Windows 10 1903 on, by the
// manifest). POSIX: the arguments as given.
std::vector<std::string> programArguments(int argc, char** argv);

// Makes what the program writes as UTF-8 show right on a console. Windows: a console
// behind standard output or standard error gets the UTF-8 output code page for the run; the
// one it had is put back by restoreConsole, which runs at exit and at the end of an
// interrupt. POSIX: nothing (a terminal's encoding is the user's).
void showUtf8OnConsole();
void restoreConsole();

// A message for the user (UTF-8 text: a file's name may be in any script) on `stream`,
// flushed. Windows: on a console, through WriteConsoleW as UTF-16, which shows every script
// whatever the console's code page or font; to a pipe or a file, the bytes unchanged, as
// POSIX always writes them. False when it could not be written.
bool writeText(std::FILE* stream, std::string_view utf8);
