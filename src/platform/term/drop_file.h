// drop_file.h -- the drop file a board's software writes before it starts a door:
// DOOR32.SYS (eleven lines: the connection, its handle, its baud rate, the caller's
// emulation, the minutes left) or the older DOOR.SYS (its port, graphics mode and minutes left). Only
// read here; what the line is and what it may show follow from it.
#pragma once

#include <string>

enum class Connection { LOCAL, SERIAL, TELNET };

struct DropFile {
    Connection connection = Connection::LOCAL;
    int handle = -1;      // the caller's line, inherited (DOOR32.SYS serial or telnet); -1: standard input and output
    bool ansi = true;     // the caller's terminal takes ANSI; false: plain text only
    int minutesLeft = 0;  // of the caller's time
    int baud = 0;         // the line's speed in bits a second; 0: local, or not said
    int node = 0;         // 0 when the file does not say
};

// Reads DOOR32.SYS at `path`. False, with `error` naming the file, the line and the rule,
// when it cannot be read or a line the door needs is missing or not what it must be.
bool readDoor32(const std::string& path, DropFile& drop, std::string& error);
// Reads DOOR.SYS at `path` (line 1 the port, COM0: when local; line 2 the baud rate, when
// it is a number; line 4 the node; line 19
// the minutes left; line 20 the graphics mode GR, NG or 7E), as readDoor32.
bool readDoorSys(const std::string& path, DropFile& drop, std::string& error);
