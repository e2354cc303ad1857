// telnet.h -- the caller's bytes on a raw telnet socket (RFC 854): the client's commands
// (option negotiation, subnegotiation, keep-alives) taken out of the data, so that none
// of them is a key, and the window size it tells (NAWS, RFC 1073) kept. The board's
// telnet server did the negotiation before the door started, and only it knows what
// was agreed, so nothing is ever answered from here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct TelnetReader {
    enum class State : uint8_t { DATA, COMMAND, OPTION, SUB, SUB_COMMAND, AFTER_CR };
    State state = State::DATA;
    std::string sub;            // the subnegotiation's bytes so far, its option first
    int columns = 0, rows = 0;  // from NAWS; 0 until the client tells
    bool sizeChanged = false;   // NAWS came since the last look
};

// Appends the data among `bytes` to `data`: IAC IAC is a data byte 255; CR NUL is CR
// (telnet's Enter); commands are dropped. A command split across reads is finished by
// the next call.
void takeTelnet(TelnetReader& reader, const char* bytes, size_t size, std::string& data);
// Doubles every byte 255 of `bytes` (which a telnet line would take for IAC).
std::string telnetEscaped(std::string_view bytes);
