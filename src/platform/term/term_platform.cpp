// term_platform.cpp -- the platform interface on a terminal: mode 13h is the terminal's
// alternate screen showing `screen` as sixel, kitty graphics or character cells; the
// keyboard is the terminal's, raw; mode 03h puts the terminal back as it was.
//
// Pacing: frames go out on the build's schedule (BBSTRO_FRAME_RATE). On a slow line (SSH, telnet, a modem
// behind a door) frames are dropped rather than queued: each frame is followed by a
// device-attributes question, and no new frame is written while two are unanswered, so
// at most about two frames are ever on their way and a key is seen a frame or two after
// it is pressed. A terminal that never answered is paced by the line's readiness instead.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "driver/farewell.h"
#include "platform/common/colour_registers.h"
#include "platform/common/pacing.h"
#include "platform/platform.h"
#include "platform/term/term.h"
#include "platform/term/terminal.h"
#include "platform/term/terminal_input.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int FRAME_RATE = BBSTRO_FRAME_RATE;
constexpr int DETECT_MS = 300;                         // how long the terminal has to answer the first questions
constexpr int IN_FLIGHT = 2;                           // frames written and not yet answered, at most
constexpr int DRAIN_MS = 500;                          // at the end, how long outstanding answers are waited for
constexpr auto ANSWER_LOST = std::chrono::seconds(2);  // then a question is taken as lost

constexpr const char* ASK_ATTRIBUTES = "\x1b[c";
constexpr const char* ASK_KITTY = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr const char* ASK_CELL_SIZE = "\x1b[16t";
constexpr const char* ASK_SIZE = "\x1b[999;999H\x1b[6n";  // the cursor stops at the corner
// Alternate screen, cursor hidden, no autowrap (a cell in the last column must not
// scroll), default colours, cleared.
constexpr const char* ENTER = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
constexpr const char* LEAVE = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

TermChoices choices;
LineKind lineKind;
bool showing;  // between the two mode switches
PictureMode mode;
CellColours colours;
TerminalAnswers answers;
bool answersQuestions;  // answered the first device-attributes question
int asked;              // device-attributes questions written so far
Clock::time_point lastAnswer;
std::string input;
size_t inputSeen;  // the size of `input` at the last look: unchanged means nothing came
Clock::time_point unfinishedSince;
constexpr auto ANSWER_IN_PIECES = std::chrono::seconds(1);  // a slow line may split an answer
int waitingKeys;
bool lineGone;
TerminalSize size;
Placement place;
std::string frame;
PaceSchedule schedule;

void takeKeys(bool flush) { waitingKeys += takeInput(input, answers, flush); }

int unanswered() { return asked - answers.deviceAttributes; }

void readFor(int ms) {
    if (!readLine(ms, input)) lineGone = true;
    takeKeys(false);
}

void writeOut(const std::string& bytes) {
    if (lineGone) return;
    const WriteResult r = writeLine(bytes, &input);
    if (r == WriteResult::GONE) lineGone = true;
    if (r == WriteResult::CUT) {
        releaseLine(true);  // the frame stopped half-way: close it before leaving
    }
}

[[noreturn]] void outputFailed(const std::string& why) {
    releaseLine(true);
    printDollarString(farewellMessage.data());
    std::fprintf(stderr, "bbstro-term: %s\n", why.c_str());
    std::exit(1);
}

TerminalSize currentSize() {
    TerminalSize s = lineSize();
    if (s.columns <= 0 || s.rows <= 0) {  // a socket: the size the terminal told
        s.columns = answers.cursorColumn > 0 ? answers.cursorColumn : 80;
        s.rows = answers.cursorRow > 0 ? answers.cursorRow : 24;
    }
    if ((s.pixelWidth <= 0 || s.pixelHeight <= 0) && answers.cellWidth > 0 && answers.cellHeight > 0) {
        s.pixelWidth = answers.cellWidth * s.columns;
        s.pixelHeight = answers.cellHeight * s.rows;
    }
    return s;
}

bool environmentSays(const char* name, const char* what) {
    const char* value = std::getenv(name);
    return value && std::strstr(value, what);
}

// The terminal's answers first; then, on a terminal of this machine (not a caller's at
// the end of a socket), TERM and COLORTERM; then what every terminal shows.
void choose() {
    const bool localEnvironment = lineKind == LineKind::TERMINAL;
    const bool environment = !answersQuestions && localEnvironment;  // answers go first
    if (choices.mode) {
        mode = *choices.mode;
    } else if (answers.kitty || (environment && environmentSays("TERM", "kitty"))) {
        mode = PictureMode::KITTY;
    } else if (answers.sixel || (environment && environmentSays("TERM", "mlterm"))) {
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
}

void detect() {
    std::string questions;
    if (!choices.mode) questions += ASK_KITTY;
    questions += ASK_CELL_SIZE;
    const TerminalSize known = lineSize();
    if (known.columns <= 0 || known.rows <= 0) {
        questions += ASK_SIZE;
        answers.expectCursor = true;
    }
    questions += ASK_ATTRIBUTES;
    ++asked;
    writeOut(questions);
    const auto until = Clock::now() + std::chrono::milliseconds(DETECT_MS);
    while (!lineGone && unanswered() > 0 && Clock::now() < until) readFor(20);
    answersQuestions = unanswered() == 0;                     // (a cursor report may still come: it is not a key)
    if (!answersQuestions) asked = answers.deviceAttributes;  // it will not answer the rest
    lastAnswer = Clock::now();
    choose();
    layOut();
}

// May a frame go out now?
bool lineFree() {
    if (!answersQuestions) return lineReady();
    if (unanswered() < IN_FLIGHT) return true;
    if (Clock::now() - lastAnswer > ANSWER_LOST) {  // a question lost on the way: stop waiting for it
        asked = answers.deviceAttributes;
        return true;
    }
    return false;
}

void sendFrame() {
    frame.clear();
    std::string error;
    switch (mode) {
        case PictureMode::SIXEL: {
            // The sixel picture is 320x200 of the terminal's pixels: centred when the
            // cell size is known, at the top-left otherwise.
            int column = 0, row = 0;
            if (size.pixelWidth > SCREEN_WIDTH && size.pixelHeight > SCREEN_HEIGHT) {
                column = (size.pixelWidth - SCREEN_WIDTH) / 2 / (size.pixelWidth / size.columns);
                row = (size.pixelHeight - SCREEN_HEIGHT) / 2 / (size.pixelHeight / size.rows);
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
    if (answersQuestions) {
        frame += ASK_ATTRIBUTES;
        if (unanswered() == 0) lastAnswer = Clock::now();
        ++asked;
    }
    writeOut(frame);
}

// Waits for this frame's slot on the schedule (pacing.h), reading the terminal meanwhile.
void pace() {
    const int before = answers.deviceAttributes;
    constexpr PaceClock::duration PERIOD = periodOf(FRAME_RATE);
    const auto slot = nextFrameAt(schedule, Clock::now(), PERIOD);
    while (!lineGone && !endSignalled() && waitingKeys == 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(slot - Clock::now()).count();
        if (left <= 0) break;
        readFor(static_cast<int>(left));
    }
    readFor(0);
    if (answers.deviceAttributes != before) lastAnswer = Clock::now();
}

void openShow() {
    std::string leave = LEAVE;
    if (!choices.mode || *choices.mode == PictureMode::KITTY) leave = kittyForget() + leave;
    const char* text = farewellMessage.data();
    takeLine(ENTER, leave, std::string_view(text, std::strcspn(text, "$")));
    detect();
    showing = true;
}

void closeShow() {
    if (!showing) return;
    showing = false;
    // Answers still on their way would land on the shell's prompt: wait for them.
    const auto until = Clock::now() + std::chrono::milliseconds(DRAIN_MS);
    while (!lineGone && unanswered() > 0 && Clock::now() < until) readFor(20);
    if (mode == PictureMode::CELLS) stopCells();
    releaseLine(false);
}

}  // namespace

void startTerminalShow(const TermChoices& c) {
    choices = c;
    std::string error;
    if (!checkLine(lineKind, error)) {
        std::fprintf(stderr, "bbstro-term: %s\n", error.c_str());
        std::exit(2);
    }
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
    if (takeResize()) layOut();
    // An unfinished sequence left over: a lone ESC that sat a whole frame is the Escape
    // key; anything longer is an answer still on its way, until it has sat a second.
    const auto now = Clock::now();
    if (input.empty() || input.size() != inputSeen) unfinishedSince = now;
    takeKeys(!input.empty() && input.size() == inputSeen &&
             (input == "\x1b" || now - unfinishedSince > ANSWER_IN_PIECES));
    if (waitingKeys == 0 && !endSignalled() && !lineGone && lineFree()) {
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
    // A signal to end, or a line that went away, ends the show as a key would.
    return waitingKeys > 0 || endSignalled() || lineGone;
}

void readKey() {
    while (showing && waitingKeys == 0 && !endSignalled() && !lineGone) readFor(100);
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
    std::exit(status);
}
