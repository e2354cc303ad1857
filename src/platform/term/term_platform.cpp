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
#include "platform/term/line_flow.h"
#include "platform/term/telnet.h"
#include "platform/term/term.h"
#include "platform/term/terminal.h"
#include "platform/term/terminal_input.h"
#include "text/board_layout.h"
#include "text/pages.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int FRAME_RATE = BBSTRO_FRAME_RATE;
constexpr int DETECT_MS = 300;                             // how long the terminal has to answer the first questions
constexpr int DRAIN_MS = 500;                              // at the end, how long outstanding answers are waited for
constexpr int TAIL_MS = 5000;                              // a socket's end: how long the caller may take to close
constexpr int COLUMNS_AT_MOST = 1000, ROWS_AT_MOST = 500;  // beyond, a terminal's claim is not believed

constexpr const char* ASK_ATTRIBUTES = "\x1b[c";
constexpr const char* ASK_KITTY = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr const char* ASK_CELL_SIZE = "\x1b[16t";
constexpr const char* ASK_TEXT_PIXELS = "\x1b[14t";
constexpr const char* ASK_SIXEL_GEOMETRY = "\x1b[?2;1;0S";  // xterm answers it only with all three
constexpr const char* ASK_SIZE = "\x1b[999;999H\x1b[6n";    // the cursor stops at the corner
// Alternate screen, cursor hidden, no autowrap (a cell in the last column must not
// scroll), default colours, cleared.
constexpr const char* ENTER = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
constexpr const char* LEAVE = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

TermChoices choices;
LineKind lineKind;
bool plain;    // the pages' lines as text, no escapes
bool showing;  // between the two mode switches
PictureMode mode;
CellColours colours;
TerminalAnswers answers;
bool answersQuestions;  // answered the first device-attributes question
LineFlow flow;
size_t lastFrameBytes;
std::string arrived;  // as read from the line; on telnet, commands still in it
TelnetReader telnet;
std::string input;  // the terminal's bytes: answers and keys
size_t inputSeen;   // the size of `input` at the last look: unchanged means nothing came
Clock::time_point unfinishedSince;
constexpr auto ANSWER_IN_PIECES = std::chrono::seconds(1);  // a slow line may split an answer
int waitingKeys;
bool lineGone;
std::optional<Clock::time_point> endsAt;  // --seconds or the drop file's minutes
TerminalSize size;
Placement place;
std::string frame;
PaceSchedule schedule;
std::string note;  // for stderr at the end

bool timeUp() { return endsAt && Clock::now() >= *endsAt; }

// Anything that ends the show as a key does.
bool ending() { return waitingKeys > 0 || endSignalled() || lineGone || timeUp(); }

void takeKeys(bool flush) {
    if (choices.telnet) {
        takeTelnet(telnet, arrived.data(), arrived.size(), input);
    } else {
        input += arrived;
    }
    arrived.clear();
    const int before = answers.deviceAttributes;
    waitingKeys += takeInput(input, answers, flush);
    if (answers.deviceAttributes > before) flowAnswered(flow, answers.deviceAttributes - before, Clock::now());
}

void readFor(int ms) {
    if (!readLine(ms, arrived)) lineGone = true;
    takeKeys(false);
}

// A key, a signal or the time up while a picture frame is being written.
bool endingNow() {
    takeKeys(false);
    return ending();
}

// `picture`: a sixel or kitty frame, which a key may cut short, so that a slow line does
// not hold the key for the rest of the frame; an end signal may cut any write. What was
// cut is ended at once; the show then ends the usual way (answers still on their way are
// waited for before the line is given back). A suspension drops the rest of any write: it
// ended what was open, and everything is drawn again. True when all the bytes went.
bool writeOut(const std::string& bytes, bool picture = false) {
    if (lineGone) return false;
    const std::string escaped = choices.telnet ? telnetEscaped(bytes) : std::string();
    const std::string_view line = choices.telnet ? escaped : bytes;
    size_t written = 0;
    const WriteResult r = writeLine(line, &arrived, picture ? endingNow : nullptr, &written);
    if (r == WriteResult::GONE) lineGone = true;
    if (r == WriteResult::STOPPED || r == WriteResult::CUT) writeOut(endOfCutPicture(line.substr(0, written)));
    return r == WriteResult::DONE;
}

[[noreturn]] void outputFailed(const std::string& why) {
    releaseLine("\x1b\\");  // a frame may have been on its way: its string closed
    printDollarString(farewellMessage.data());
    std::fprintf(stderr, "bbstro-term: %s\n", why.c_str());
    finishLine(TAIL_MS);
    std::exit(1);
}

TerminalSize currentSize() {
    TerminalSize s = lineSize();
    if (s.columns <= 0 || s.rows <= 0) {  // a socket: the size the client or the terminal told
        s.columns = telnet.columns > 0 ? telnet.columns : answers.cursorColumn > 0 ? answers.cursorColumn : 80;
        s.rows = telnet.rows > 0 ? telnet.rows : answers.cursorRow > 0 ? answers.cursorRow : 24;
        s.columns = std::min(s.columns, COLUMNS_AT_MOST);
        s.rows = std::min(s.rows, ROWS_AT_MOST);
    }
    // Pixels: the kernel's word, else the cell size, the text area or the sixel
    // geometry as the terminal answered them (xterm answers only the last).
    if (s.pixelWidth <= 0 || s.pixelHeight <= 0) {
        if (answers.cellWidth > 0 && answers.cellHeight > 0) {
            s.pixelWidth = answers.cellWidth * s.columns;
            s.pixelHeight = answers.cellHeight * s.rows;
        } else if (answers.textWidth > 0 && answers.textHeight > 0) {
            s.pixelWidth = answers.textWidth;
            s.pixelHeight = answers.textHeight;
        } else if (answers.sixelWidth > 0 && answers.sixelHeight > 0) {
            s.pixelWidth = answers.sixelWidth;
            s.pixelHeight = answers.sixelHeight;
        } else {
            s.pixelWidth = s.pixelHeight = 0;
        }
    }
    return s;
}

bool environmentSays(const char* name, const char* what) {
    const char* value = std::getenv(name);
    return value && std::strstr(value, what);
}

// The terminal's answers first; then, on a terminal of this machine (not a caller's at
// the end of a socket), TERM and COLORTERM; then what every terminal shows. A terminal
// that says it has sixel but too small a sixel area for the picture gets cells.
void choose() {
    const bool localEnvironment = lineKind == LineKind::TERMINAL;
    const bool environment = !answersQuestions && localEnvironment;  // answers go first
    const bool sixelFits =
        answers.sixelWidth <= 0 || (answers.sixelWidth >= SCREEN_WIDTH && answers.sixelHeight >= SCREEN_HEIGHT);
    if (choices.mode) {
        mode = *choices.mode;
    } else if (answers.kitty || (environment && environmentSays("TERM", "kitty"))) {
        mode = PictureMode::KITTY;
    } else if ((answers.sixel && sixelFits) || (environment && environmentSays("TERM", "mlterm"))) {
        mode = PictureMode::SIXEL;
    } else {
        mode = PictureMode::CELLS;
    }
    if (choices.colours) {
        colours = *choices.colours;
    } else if (localEnvironment &&
               (environmentSays("COLORTERM", "truecolor") || environmentSays("COLORTERM", "24bit") ||
                environmentSays("TERM", "direct") || environmentSays("TERM", "kitty"))) {
        colours = CellColours::TRUECOLOUR;
    } else if (localEnvironment && environmentSays("TERM", "256col")) {
        colours = CellColours::TWO_FIFTY_SIX;
    } else {
        colours = CellColours::SIXTEEN;
    }
}

void layOut() {
    size = currentSize();
    place = placePicture(size);
    std::string clear = "\x1b[0m\x1b[H\x1b[2J";
    if (mode == PictureMode::KITTY) clear += kittyForget();
    writeOut(clear);
    if (mode == PictureMode::CELLS) {
        std::string error;
        setCellText(choices.text);
        if (!startCells(place, colours, choices.charset,
                        choices.rate / static_cast<size_t>(FRAME_RATE > 0 ? FRAME_RATE : 30), error))
            outputFailed(error);
    }
    flowStart(flow, answersQuestions, Clock::now());
    lastFrameBytes = 0;
}

void detect() {
    std::string questions;
    if (!choices.mode) questions += ASK_KITTY;
    questions += ASK_CELL_SIZE;
    questions += ASK_TEXT_PIXELS;
    questions += ASK_SIXEL_GEOMETRY;
    const TerminalSize known = lineSize();
    if (known.columns <= 0 || known.rows <= 0) {
        questions += ASK_SIZE;
        answers.expectCursor = true;
    }
    questions += ASK_ATTRIBUTES;
    writeOut(questions);
    const auto until = Clock::now() + std::chrono::milliseconds(DETECT_MS);
    while (!lineGone && answers.deviceAttributes == 0 && Clock::now() < until) readFor(20);
    answersQuestions = answers.deviceAttributes > 0;  // (a cursor report may still come: it is not a key)
    choose();
    layOut();
}

// May a frame go out now?
bool lineFree() {
    if (!answersQuestions) return lineReady();
    return flowMayWrite(flow, lastFrameBytes, lineHolds(), Clock::now());
}

void encodeFrame() {
    frame.clear();
    std::string error;
    switch (mode) {
        case PictureMode::SIXEL: {
            // The sixel picture is 320x200 of the terminal's pixels: centred when the
            // terminal's pixel size is known, at the top-left otherwise.
            int column = 0, row = 0;
            if (size.pixelWidth > SCREEN_WIDTH && size.pixelHeight > SCREEN_HEIGHT) {
                column = (size.pixelWidth - SCREEN_WIDTH) / 2 / std::max(size.pixelWidth / size.columns, 1);
                row = (size.pixelHeight - SCREEN_HEIGHT) / 2 / std::max(size.pixelHeight / size.rows, 1);
            }
            if (!encodeSixel(screen, colourRegisters, column, row, frame, error)) outputFailed(error);
            break;
        }
        case PictureMode::KITTY:
            encodeKitty(screen, colourRegisters, place, frame);
            break;
        case PictureMode::CELLS:
            encodeCells(screen, colourRegisters, frame);
            break;
    }
    if (answersQuestions) frame += ASK_ATTRIBUTES;
}

void sendFrame() {
    encodeFrame();
    // A line that cannot carry a picture frame within its share gets the cells, whose
    // frames keep to their byte rate.
    if (mode != PictureMode::CELLS && answersQuestions && flowTooSlowFor(flow, frame.size())) {
        char why[200];
        std::snprintf(why, sizeof why,
                      "the line carries about %.0f bytes a second, too slow for %s frames of %zu bytes: character "
                      "cells instead",
                      flow.rate, mode == PictureMode::SIXEL ? "sixel" : "kitty graphics", frame.size());
        note = why;  // said on stderr once the terminal is given back (stderr may be that terminal)
        mode = PictureMode::CELLS;
        writeOut(kittyForget());
        layOut();
        encodeFrame();
    }
    lastFrameBytes = frame.size();
    flowSent(flow, frame.size(), Clock::now());
    if (!writeOut(frame, mode != PictureMode::CELLS)) flowCut(flow);  // its question did not go
}

// Waits for this frame's slot on the schedule (pacing.h), reading the terminal meanwhile.
void pace() {
    constexpr PaceClock::duration PERIOD = periodOf(FRAME_RATE);
    const auto slot = nextFrameAt(schedule, Clock::now(), PERIOD);
    while (!ending()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(slot - Clock::now()).count();
        if (left <= 0) break;
        readFor(static_cast<int>(left));
    }
    readFor(0);
}

// A code page 437 character as a plain terminal can show it: its ASCII form (letters
// without their accents, as the farewell writes the name), the pages' marks as ASCII
// marks, a space for anything else.
void appendPlain(std::string& line, uint8_t c) {
    if (c == '$') {
        line += '$';  // (the farewell's end, so without a form of its own there)
    } else if (const char* form = asciiOfCp437(c)) {
        line += form;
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
    if (plain) {
        takeLine("", "", farewell);
        writeOut(plainPages());
        showing = true;
        return;
    }
    std::string leave = LEAVE;
    // A crash or a suspend may come inside a picture's string, and inside a kitty chunk
    // that kitty waits on: what ends the worst case (harmless where nothing was open).
    std::string cut = "\x1b\\";
    if (!choices.mode || *choices.mode == PictureMode::KITTY) {
        leave = kittyForget() + leave;
        cut = endOfCutPicture("\x1b_Gm=1;");
    }
    takeLine(ENTER, leave, farewell, cut);
    detect();
    showing = true;
}

void closeShow() {
    if (!showing) return;
    showing = false;
    // Answers still on their way would land on the shell's prompt: wait for them.
    const auto until = Clock::now() + std::chrono::milliseconds(DRAIN_MS);
    while (!plain && !lineGone && !flow.onTheWay.empty() && Clock::now() < until) readFor(20);
    if (mode == PictureMode::CELLS) stopCells();
    releaseLine();
}

}  // namespace

void startTerminalShow(const TermChoices& c) {
    choices = c;
    std::string error;
    if (!checkLine(choices.handle, lineKind, error)) {
        std::fprintf(stderr, "bbstro-term: %s\n", error.c_str());
        std::exit(2);
    }
    // TERM=dumb on this machine's terminal: no escapes, unless a mode was asked for.
    const char* term = std::getenv("TERM");
    plain = choices.plainText ||
            (lineKind == LineKind::TERMINAL && !choices.mode && term && std::strcmp(term, "dumb") == 0);
    if (choices.seconds > 0) endsAt = Clock::now() + std::chrono::seconds(choices.seconds);
}

Surface screen;

void setVideoMode(uint8_t mode13h) {
    if (mode13h == MODE_GRAPHICS_320X200) {
        screen.fill(0);
        if (!showing) openShow();
    } else {
        closeShow();
    }
}

void loadPalette(const uint8_t* levels768) { storePalette(levels768); }

void setPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    storePaletteEntry(index, red, green, blue);
}

void showScreen() {
    if (!showing) return;
    if (plain) {
        takeKeys(!input.empty());  // no questions were asked: whatever came is keys
        pace();
        return;
    }
    if (takeResize() || telnet.sizeChanged) {
        telnet.sizeChanged = false;
        layOut();
    }
    // An unfinished sequence left over: a lone ESC that sat a whole frame is the Escape
    // key; anything longer is an answer still on its way, until it has sat a second.
    const auto now = Clock::now();
    if (input.empty() || input.size() != inputSeen) unfinishedSince = now;
    takeKeys(!input.empty() && input.size() == inputSeen &&
             (input == "\x1b" || now - unfinishedSince > ANSWER_IN_PIECES));
    if (!ending() && lineFree()) {
        try {
            sendFrame();
        } catch (const std::exception& e) {
            outputFailed(std::string("the frame could not be written: ") + e.what());
        }
    }
    pace();
    inputSeen = input.size();
}

bool keyWaiting() {
    if (showing) readFor(0);
    // A signal to end, a line that went away, or the time up ends the show as a key would.
    return ending();
}

void readKey() {
    while (showing && !ending()) readFor(100);
    if (waitingKeys > 0) --waitingKeys;
}

void printDollarString(const char* text) {
    (void)std::fflush(stdout);
    const std::string_view bytes(text, std::strcspn(text, "$"));
    // The line is the shell's again: its input is not ours to read.
    if (lineGone || writeLine(bytes, nullptr) != WriteResult::DONE)
        std::fprintf(stderr, "bbstro-term: the farewell could not be written: the terminal's line is closed\n");
}

void exitProgram(int status) {
    closeShow();
    (void)std::fflush(stdout);
    if (!note.empty()) std::fprintf(stderr, "bbstro-term: %s\n", note.c_str());
    if (!lineGone) finishLine(TAIL_MS);
    std::exit(status);
}
