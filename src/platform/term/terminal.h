// terminal.h -- the line the show runs on: standard input and output as a terminal (a
// pty, a console, a serial line) or a socket a board's software hands to a door. While
// the show runs the keyboard is raw; every way out (the show's end, SIGINT, SIGTERM,
// SIGHUP, a crash) writes the leaving sequence and puts the line's settings back as they
// were. POSIX only: termios, poll, signals.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/term/pictures.h"

enum class LineKind { TERMINAL, SOCKET };

// Checks that standard input and output are a terminal or a socket, and that a terminal
// has this program in its foreground (in the background the first change of its
// settings would stop the program); false with a message naming what is wrong. With a
// `handle` (a door's inherited line, >= 0) that line is checked and becomes standard
// input and output; nothing is written either way.
bool checkLine(int handle, LineKind& kind, std::string& error);

// Raw keyboard, signals caught, then `enter` written. `leave` is what every way out
// writes before the settings come back; the crash handler then writes `farewell` (the
// bytes the show ends with) and ends the program with status 1. A crash or a suspend
// cannot know how far a frame went: they write `cut` before `leave`, what ends any frame
// cut short.
void takeLine(std::string_view enter, std::string_view leave, std::string_view farewell,
              std::string_view cut = "\x1b\\");
// `leave`, then the settings as they were (once; later calls do nothing). `closing` goes
// first: what ends a frame left unfinished (endOfCutPicture).
void releaseLine(std::string_view closing = {});

// The end of a socket's show, after the farewell: what the caller still sends (late
// answers) is read and dropped until it closes, or the kernel has sent everything queued
// (TIOCOUTQ, SIOCOUTQ on TCP: poll only says there is room) and the line has been quiet
// a moment, or `ms` have passed (or the line's limit); then this program's descriptors
// are closed. The socket itself is not shut down: a door's socket is the board's, which
// goes on with the caller. A socket closed with unread input is reset, and the caller
// loses what it had not read yet: the farewell.
void finishLine(int ms);

// From now on, every write and wait on the line (the leaving sequence, the farewell, the
// end of a socket's show) ends within `within`: what the line does not take by then is
// not sent. For a show ended by its time limit, whatever the caller's line does. (A
// terminal's line is written blocking: a piece it has said it has room for is waited
// for; a socket is never waited on past the limit.)
void limitLine(std::chrono::steady_clock::duration within);

enum class WriteResult { DONE, CUT, GONE, STOPPED, SUSPENDED, LATE };
// Writes all the bytes, reading input into `input` (when given) while the line is busy.
// A socket is given no more than a little beyond what it has sent on, so that what is
// written can still be stopped: `stop` (when given) is asked after input came and at
// least every 100 ms while the line takes nothing, and true leaves the rest unwritten
// (STOPPED). LATE: the line's limit (limitLine) passed with bytes left. CUT (only when reading input): an end signal
// came during the call; GONE: the line is closed; SUSPENDED (only when reading input): the
// show was suspended meanwhile, and the suspension has ended what was open and asks for
// everything drawn again, so the rest would only land as text. `written` (when given) gets
// how many bytes went.
WriteResult writeLine(std::string_view bytes, std::string* input, bool (*stop)() = nullptr, size_t* written = nullptr);
// True when the line would take more now: nothing much is waiting to be sent.
bool lineReady();
// True when bytes written are still in the line, not yet taken by the other end (a
// socket says; a pty never does).
bool lineHolds();
// Waits up to `ms` milliseconds for input (or a signal); appends what came. False when
// the line is closed.
bool readLine(int ms, std::string& input);

// The text area as the kernel knows it; columns 0 when it does not (a socket).
TerminalSize lineSize();

// SIGINT, SIGTERM or SIGHUP arrived: the show should end.
bool endSignalled();
// SIGWINCH arrived since the last call.
bool takeResize();
