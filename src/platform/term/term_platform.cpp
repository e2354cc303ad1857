// term_platform.cpp -- the platform interface on a terminal: mode 13h is the terminal's
// alternate screen showing `screen` as sixel, kitty graphics or character cells; the
// keyboard is the terminal's, raw; mode 03h puts the terminal back as it was. A caller
// without ANSI gets the pages' lines as plain text instead, and the farewell.
//
// Pacing: frames go out on the build's schedule (BBSTRO_FRAME_RATE). On a slow
// line (SSH, telnet, a modem behind a door) frames are dropped rather than queued: each
// frame is followed by a device-attributes question, and the answers measure what the
// line carries (line_flow.h), so that what is on its way never takes the line more than
// half a second and a key is honoured within a second. A line too slow for a picture
// frame gets the cells instead. A terminal that never answered is paced by the line's
// readiness.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "driver/farewell.h"
#include "platform/common/colour_registers.h"
#include "platform/common/pacing.h"
#include "platform/platform.h"
#include "platform/term/term_session.h"
#include "text/board_layout.h"
#include "text/cp437.h"
#include "text/pages.h"

namespace {

constexpr int FRAME_RATE = BBSTRO_FRAME_RATE;
// The frames a second a byte rate is shared among (an unpaced build: the stock rate's).
constexpr size_t SHARED_AMONG = FRAME_RATE > 0 ? FRAME_RATE : 30;
constexpr int DRAIN_MS = 500;           // at the end, how long outstanding answers are waited for
constexpr int DRAIN_AT_MOST_MS = 2500;  // ... on a slow line, by its rate
constexpr int TAIL_MS = 5000;           // a socket's end: how long the caller may take to close
// Alternate screen, cursor hidden, no autowrap (a cell in the last column must not
// scroll), default colours, cleared.
constexpr const char* ENTER = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
constexpr const char* LEAVE = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

constexpr auto ANSWER_IN_PIECES = std::chrono::seconds(1);  // a slow line may split an answer
// Once the time is up, how long the end may take whatever the line does: the cut frame
// closed, the terminal put back, the farewell offered, the socket's tail.
constexpr auto END_GRACE = std::chrono::milliseconds(1500);

bool timeUp() {
    if (!session.endsAt || TermClock::now() < *session.endsAt) return false;
    limitLine(END_GRACE);  // (once: later calls keep the first limit)
    return true;
}

// What ends a write of the cells at once: not a key (the cells' frames are small), but
// the time up or the line gone, which a caller who stopped reading would otherwise hold.
bool endsNow() { return endSignalled() || session.lineGone || timeUp(); }

}  // namespace

TermSession session;

bool ending() { return session.waitingKeys > 0 || endSignalled() || session.lineGone || timeUp(); }

void takeKeys(bool flush) {
    if (session.choices.telnet) {
        takeTelnet(session.telnet, session.arrived.data(), session.arrived.size(), session.input);
    } else {
        session.input += session.arrived;
    }
    session.arrived.clear();
    const int before = session.answers.deviceAttributes;
    session.waitingKeys += takeInput(session.input, session.answers, flush);
    if (session.answers.deviceAttributes > before)
        flowAnswered(session.flow, session.answers.deviceAttributes - before, TermClock::now());
}

void readFor(int ms) {
    if (!readLine(ms, session.arrived)) session.lineGone = true;
    takeKeys(false);
}

namespace {

// A key, a signal or the time up while a picture frame is being written.
bool endingNow() {
    takeKeys(false);
    return ending();
}

}  // namespace

// `picture`: a sixel or kitty frame, which a key may cut short, so that a slow line does
// not hold the key for the rest of the frame; an end signal may cut any write. What was
// cut is ended at once; the show then ends the usual way (answers still on their way are
// waited for before the line is given back). A suspension drops the rest of any write: it
// ended what was open, and everything is drawn again. True when all the bytes went.
bool writeOut(const std::string& bytes, bool picture) {
    if (session.lineGone) return false;
    const std::string escaped = session.choices.telnet ? telnetEscaped(bytes) : std::string();
    const std::string_view line = session.choices.telnet ? escaped : bytes;
    size_t written = 0;
    const WriteResult r = writeLine(line, &session.arrived, picture ? endingNow : endsNow, &written);
    if (r == WriteResult::GONE) session.lineGone = true;
    if (r == WriteResult::STOPPED || r == WriteResult::CUT) {
        // What ends the cut frame goes out whatever ended it (within the line's limit).
        const std::string closing = endOfCutPicture(line.substr(0, written));
        if (!closing.empty() && writeLine(closing, &session.arrived) == WriteResult::GONE) session.lineGone = true;
    }
    return r == WriteResult::DONE;
}

void outputFailed(const std::string& why) {
    releaseLine("\x1b\\");  // a frame may have been on its way: its string closed
    printDollarString(farewellMessage.data());
    std::fprintf(stderr, "bbstro-term: %s\n", why.c_str());
    finishLine(TAIL_MS);
    std::exit(1);
}

namespace {

bool showing() { return session.stage == TermSession::Stage::SHOWING; }

constexpr size_t CELLS_AT_LEAST = 64;  // a frame's cells: a few cells and their colours at least

// Has the last frame had its time at `bytesPerSecond`?
bool lastFrameHadItsTime(double bytesPerSecond) {
    return TermClock::now() >=
           session.lastFrameAt + std::chrono::duration_cast<TermClock::duration>(std::chrono::duration<double>(
                                     static_cast<double>(session.lastFrameBytes) / bytesPerSecond));
}

// May a frame go out now? Cells whose byte rate is less than CELLS_AT_LEAST a frame (a
// modem's share) go as frames of that size, each once the rate has carried the one
// before: smaller ones would be mostly cursor moves and questions. A terminal that does
// not answer on a line whose rate the board gave: once the last frame has had the line's
// time.
bool lineFree() {
    const size_t cellsRate = session.choices.rate;
    if (session.mode == PictureMode::CELLS && cellsRate > 0 && cellsRate / SHARED_AMONG < CELLS_AT_LEAST &&
        !lastFrameHadItsTime(static_cast<double>(cellsRate)))
        return false;
    if (!session.answersQuestions) {
        const double rate = static_cast<double>(session.choices.lineRate);
        if (rate > 0 && !lastFrameHadItsTime(rate)) return false;
        return lineReady();
    }
    return flowMayWrite(session.flow, session.lastFrameBytes, lineHolds(), TermClock::now());
}

// The cells' bytes a frame: the option's share, and on a line that carries less, what it
// sends in IN_FLIGHT_SECONDS (as measured, or as the questions or the board said), so
// that a key waits behind half a second of the line at most; CELLS_AT_LEAST whatever
// the share (lineFree then spaces the frames out).
size_t cellsBudget() {
    const size_t budget = session.choices.rate / SHARED_AMONG;
    const double rate = session.flow.samples > 0 ? session.flow.rate
                        : session.askedRate > 0  ? session.askedRate
                                                 : static_cast<double>(session.choices.lineRate);
    if (rate <= 0) return budget == 0 ? 0 : std::max(CELLS_AT_LEAST, budget);
    const size_t line = static_cast<size_t>(rate * IN_FLIGHT_SECONDS);
    return std::max(CELLS_AT_LEAST, budget == 0 ? line : std::min(budget, line));
}

void encodeFrame() {
    session.frame.clear();
    std::string error;
    switch (session.mode) {
        case PictureMode::SIXEL: {
            // The sixel picture is 320x200 of the terminal's pixels: centred when the
            // terminal's pixel size is known, at the top-left otherwise.
            int column = 0, row = 0;
            if (session.size.pixelWidth > SCREEN_WIDTH && session.size.pixelHeight > SCREEN_HEIGHT) {
                column = (session.size.pixelWidth - SCREEN_WIDTH) / 2 /
                         std::max(session.size.pixelWidth / session.size.columns, 1);
                row = (session.size.pixelHeight - SCREEN_HEIGHT) / 2 /
                      std::max(session.size.pixelHeight / session.size.rows, 1);
            }
            if (!encodeSixel(screen, colourRegisters, column, row, session.frame, error)) outputFailed(error);
            break;
        }
        case PictureMode::KITTY:
            encodeKitty(screen, colourRegisters, session.place, session.frame);
            break;
        case PictureMode::CELLS:
            setCellsBudget(cellsBudget());
            encodeCells(screen, colourRegisters, session.frame);
            break;
    }
    if (session.answersQuestions) session.frame += ASK_ATTRIBUTES;
}

void sendFrame() {
    encodeFrame();
    // A line that cannot carry a picture frame within its share gets the cells, whose
    // frames keep to their byte rate.
    if (session.mode != PictureMode::CELLS && session.answersQuestions &&
        flowTooSlowFor(session.flow, session.frame.size())) {
        char why[200];
        std::snprintf(why, sizeof why,
                      "the line carries about %.0f bytes a second, too slow for %s frames of %zu bytes: character "
                      "cells instead",
                      session.flow.rate, session.mode == PictureMode::SIXEL ? "sixel" : "kitty graphics",
                      session.frame.size());
        session.note = why;  // said on stderr once the terminal is given back (stderr may be that terminal)
        session.mode = PictureMode::CELLS;
        writeOut(kittyForget());
        layOut();
        encodeFrame();
    }
    session.lastFrameBytes = session.frame.size();
    session.lastFrameAt = TermClock::now();
    flowSent(session.flow, session.frame.size(), TermClock::now());
    if (!writeOut(session.frame, session.mode != PictureMode::CELLS)) flowCut(session.flow);  // its question did not go
}

// Waits for this frame's slot on the schedule (pacing.h), reading the terminal meanwhile.
void pace() {
    constexpr PaceClock::duration PERIOD = periodOf(FRAME_RATE);
    const auto slot = nextFrameAt(session.schedule, TermClock::now(), PERIOD);
    while (!ending()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(slot - TermClock::now()).count();
        if (left <= 0) break;
        readFor(static_cast<int>(left));
    }
    readFor(0);
}

// A code page 437 character as a plain terminal can show it: its ASCII form (letters
// without their accents, as the farewell writes the name), the pages' marks and arrows as
// the ASCII that looks like them, a space for anything else.
void appendPlain(std::string& line, uint8_t c) {
    if (c == '$') {
        line += '$';  // (the farewell's end, so without a form of its own there)
    } else if (const char* form = asciiOfCp437(c)) {
        line += form;
    } else if (const char lookAlike = lookAlikeOfCp437(c)) {
        line += lookAlike;
    } else {
        line += c == SQUARE ? '*' : c == DOT || c == 0xfa ? '.' : c == 0xc4 || c == 0xcd ? '-' : ' ';
    }
}

// Both pages, a line of text each record (its leading spaces kept, trailing ones
// dropped), a blank line between them; CR LF, as a plain terminal needs.
std::string plainPages() {
    std::string out;
    for (const TextPage* page : {&pageA, &pageB}) {
        for (const TextLine* record : *page) {
            std::string line;
            for (const TextLine* c = record + 2; *c; ++c) appendPlain(line, *c);
            line.erase(line.find_last_not_of(' ') + 1);
            out += line + "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

void openShow() {
    const char* text = farewellMessage.data();
    const std::string_view farewell(text, std::strcspn(text, "$"));
    if (session.plain) {
        takeLine("", "", farewell);
        writeOut(plainPages());
        session.stage = TermSession::Stage::SHOWING;
        return;
    }
    std::string leave = LEAVE;
    // A crash or a suspend may come inside a picture's string, and inside a kitty chunk
    // that kitty waits on: what ends the worst case (harmless where nothing was open).
    std::string cut = "\x1b\\";
    if (!session.choices.mode || *session.choices.mode == PictureMode::KITTY) {
        leave = kittyForget() + leave;
        cut = endOfCutPicture("\x1b_Gm=1;");
    }
    takeLine(ENTER, leave, farewell, cut);
    session.stage = TermSession::Stage::ASKING;
    detect();
    session.stage = TermSession::Stage::SHOWING;
}

void closeShow() {
    if (session.stage != TermSession::Stage::SHOWING) return;
    session.stage = TermSession::Stage::GIVEN_BACK;
    // Ended early (a key), the end still keeps to the time limit: a caller who pressed a
    // key and then stopped reading must not hold the farewell past it.
    if (session.endsAt)
        limitLine(std::max(TermClock::duration::zero(), *session.endsAt - TermClock::now()) + END_GRACE);
    // Answers still on their way would land on the shell's prompt, or be left for the
    // board to read as keys: wait for them, as long as the line's rate says they take.
    auto drain = std::chrono::milliseconds(DRAIN_MS);
    if (session.flow.rate > 0 && !timeUp())
        drain = std::clamp(
            std::chrono::milliseconds(
                static_cast<long long>(1000.0 * static_cast<double>(session.flow.inFlight) / session.flow.rate) +
                DRAIN_MS),
            std::chrono::milliseconds(DRAIN_MS), std::chrono::milliseconds(DRAIN_AT_MOST_MS));
    const auto until = TermClock::now() + drain;
    while (!session.plain && !session.lineGone && !session.flow.onTheWay.empty() && TermClock::now() < until)
        readFor(20);
    if (session.mode == PictureMode::CELLS) stopCells();
    releaseLine();
}

}  // namespace

void startTerminalShow(const TermChoices& c) {
    session.choices = c;
    std::string error;
    if (!checkLine(session.choices.handle, session.lineKind, error)) {
        std::fprintf(stderr, "bbstro-term: %s\n", error.c_str());
        std::exit(2);
    }
    // DOOR.SYS names no kind of line: a socket from a board is its telnet connection.
    if (session.lineKind == LineKind::SOCKET && session.choices.telnetOnASocket) session.choices.telnet = true;
    // TERM=dumb on this machine's terminal: no escapes, unless a mode was asked for.
    const char* term = std::getenv("TERM");
    session.plain = session.choices.plainText || (session.lineKind == LineKind::TERMINAL && !session.choices.mode &&
                                                  term && std::strcmp(term, "dumb") == 0);
    if (session.choices.seconds > 0) session.endsAt = TermClock::now() + std::chrono::seconds(session.choices.seconds);
}

Surface screen;

void setVideoMode(uint8_t mode13h) {
    if (mode13h == MODE_GRAPHICS_320X200) {
        screen.fill(0);
        if (session.stage == TermSession::Stage::READY) openShow();
    } else {
        closeShow();
    }
}

void loadPalette(const uint8_t* levels768) { storePalette(levels768); }

void setPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    storePaletteEntry(index, red, green, blue);
}

void showScreen() {
    if (!showing()) return;
    if (session.plain) {
        takeKeys(!session.input.empty());  // no questions were asked: whatever came is keys
        pace();
        return;
    }
    if (takeResize() || session.telnet.sizeChanged) {
        session.telnet.sizeChanged = false;
        layOut();
    }
    // An unfinished sequence left over: a lone ESC that sat a whole frame is the Escape
    // key; anything longer is an answer still on its way, until it has sat a second.
    const auto now = TermClock::now();
    if (session.input.empty() || session.input.size() != session.inputSeen) session.unfinishedSince = now;
    takeKeys(!session.input.empty() && session.input.size() == session.inputSeen &&
             (session.input == "\x1b" || now - session.unfinishedSince > ANSWER_IN_PIECES));
    if (!ending() && lineFree()) {
        try {
            sendFrame();
        } catch (const std::exception& e) {
            outputFailed(std::string("the frame could not be written: ") + e.what());
        }
    }
    pace();
    session.inputSeen = session.input.size();
}

bool keyWaiting() {
    if (showing()) readFor(0);
    // A signal to end, a line that went away, or the time up ends the show as a key would.
    return ending();
}

void readKey() {
    while (showing() && !ending()) readFor(100);
    if (session.waitingKeys > 0) --session.waitingKeys;
}

void printDollarString(const char* text) {
    (void)std::fflush(stdout);
    const std::string_view bytes(text, std::strcspn(text, "$"));
    // The line is the shell's again: its input is not ours to read.
    const WriteResult r = session.lineGone ? WriteResult::GONE : writeLine(bytes, nullptr);
    if (r == WriteResult::LATE)
        std::fprintf(stderr,
                     "bbstro-term: the farewell could not be written in time: the caller's line takes "
                     "nothing more\n");
    else if (r != WriteResult::DONE)
        std::fprintf(stderr, "bbstro-term: the farewell could not be written: the terminal's line is closed\n");
}

void exitProgram(int status) {
    closeShow();
    (void)std::fflush(stdout);
    if (!session.note.empty()) std::fprintf(stderr, "bbstro-term: %s\n", session.note.c_str());
    if (!session.lineGone) finishLine(TAIL_MS);
    std::exit(status);
}
