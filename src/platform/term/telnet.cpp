// telnet.cpp -- telnet's commands told from the caller's data.
#include "platform/term/telnet.h"

#include <string_view>

namespace {

// Sorts incoming bytes one at a time with a small state machine whose state lives in the
// TelnetReader, so a command may be split anywhere between two calls. Data goes to the caller's
// string, and a finished subnegotiation goes to endSub, which keeps only a window size. Outgoing
// bytes take the opposite way through telnetEscaped, which needs no state.
constexpr uint8_t IAC = 255, DONT = 254, WILL = 251, SB = 250, SE = 240, NAWS = 31;
constexpr size_t SUB_AT_MOST = 64;  // longer subnegotiations are of no interest: kept short

// A window size is exactly five bytes: the option, then width and height, high byte first. 31 0
// 132 0 43 gives 132x43, and a width of 1 44 is 256 + 44 = 300. Anything else is dropped.
void endSub(TelnetReader& r) {
    if (r.sub.size() == 5 && static_cast<uint8_t>(r.sub[0]) == NAWS) {
        // char may be signed: without the cast a byte such as 200 would turn negative and spoil
        // the sum.
        const auto at = [&](size_t i) { return static_cast<uint8_t>(r.sub[i]); };
        const int columns = at(1) << 8 | at(2), rows = at(3) << 8 | at(4);
        if (columns > 0 && rows > 0) {  // 0 means "not known" in NAWS
            // Stays set until the reader of the flag clears it, so two changes between looks still
            // count as one. A repeated, equal size does not set it.
            r.sizeChanged = r.sizeChanged || columns != r.columns || rows != r.rows;
            r.columns = columns;
            r.rows = rows;
        }
    }
    r.sub.clear();
}

}  // namespace

void takeTelnet(TelnetReader& r, const char* bytes, size_t size, std::string& data) {
    using State = TelnetReader::State;
    for (size_t i = 0; i < size; ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        switch (r.state) {
            case State::AFTER_CR:
                // The CR itself was already passed on. Any byte but NUL is handled as ordinary
                // data, so the LF of CR LF goes through and an IAC still opens a command.
                r.state = State::DATA;
                if (b == 0) break;  // CR NUL: the CR alone
                [[fallthrough]];
            case State::DATA:
                if (b == IAC) {
                    r.state = State::COMMAND;
                } else {
                    data += static_cast<char>(b);
                    if (b == '\r') r.state = State::AFTER_CR;
                }
                break;
            case State::COMMAND:
                if (b == IAC) {
                    data += static_cast<char>(b);
                    r.state = State::DATA;
                } else if (b >= WILL && b <= DONT) {
                    // WILL, WONT, DO and DONT (251 to 254) are each followed by one option byte,
                    // which must not reach the data.
                    r.state = State::OPTION;
                } else if (b == SB) {
                    r.sub.clear();
                    r.state = State::SUB;
                } else {  // NOP, DM, BRK, IP, AO, AYT, EC, EL, GA, a stray SE
                    r.state = State::DATA;
                }
                break;
            case State::OPTION:
                r.state = State::DATA;
                break;
            case State::SUB:
                // Bytes past the limit are dropped but the state holds until IAC SE, so the tail
                // of a long subnegotiation cannot turn into keys.
                if (b == IAC)
                    r.state = State::SUB_COMMAND;
                else if (r.sub.size() < SUB_AT_MOST)
                    r.sub += static_cast<char>(b);
                break;
            case State::SUB_COMMAND:
                if (b == SE) {
                    endSub(r);
                    r.state = State::DATA;
                } else {  // IAC IAC inside: a 255 of the values
                    if (b == IAC && r.sub.size() < SUB_AT_MOST) r.sub += static_cast<char>(b);
                    r.state = State::SUB;
                }
                break;
        }
    }
}

std::string telnetEscaped(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        out += c;
        // A byte 255 goes out as 255 255, so the result can be longer than the input.
        if (static_cast<uint8_t>(c) == IAC) out += c;
    }
    return out;
}
