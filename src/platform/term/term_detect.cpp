// term_detect.cpp -- finding out the terminal: the start-up questions and their answers,
// the picture mode and colours chosen from them (or from TERM and COLORTERM on this
// machine's own terminal), the text area's size, and the picture laid out in it.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/term/term_session.h"
#include "types.h"

namespace {

constexpr int FRAME_RATE = BBSTRO_FRAME_RATE;
constexpr int DETECT_MS = 300;  // how long the terminal has to answer the first questions
// ... at most, on a line the board says is slow or one whose answers have begun to come
constexpr int DETECT_AT_MOST_MS = 3000;
constexpr int MODEM_DELAYS_MS = 300;                       // a modem's delay, both ways, on both ends
constexpr int COLUMNS_AT_MOST = 1000, ROWS_AT_MOST = 500;  // beyond, a terminal's claim is not believed

constexpr const char* ASK_KITTY = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr const char* ASK_CELL_SIZE = "\x1b[16t";
constexpr const char* ASK_TEXT_PIXELS = "\x1b[14t";
constexpr const char* ASK_SIXEL_GEOMETRY = "\x1b[?2;1;0S";  // xterm answers it only with all three
constexpr const char* ASK_SIZE = "\x1b[999;999H\x1b[6n";    // the cursor stops at the corner
// A UTF-8 character (the middle dot, two bytes) written at the top-left and the cursor
// asked for: a UTF-8 terminal moves one column, a single-byte one two (CP437 shows the
// two bytes as two box characters, Latin-1 as two letters). Neither byte is a control
// in any of them, as a C1 byte (0x80 to 0x9F) would be to some. Cleared after.
constexpr const char* ASK_CHARSET = "\x1b[H\xc2\xb7\x1b[6n";

TerminalSize currentSize() {
    TerminalSize s = lineSize();
    if (s.columns <= 0 || s.rows <= 0) {  // a socket: the size the client or the terminal told
        s.columns = session.telnet.columns > 0         ? session.telnet.columns
                    : session.answers.cursorColumn > 0 ? session.answers.cursorColumn
                                                       : 80;
        s.rows = session.telnet.rows > 0         ? session.telnet.rows
                 : session.answers.cursorRow > 0 ? session.answers.cursorRow
                                                 : 24;
        s.columns = std::min(s.columns, COLUMNS_AT_MOST);
        s.rows = std::min(s.rows, ROWS_AT_MOST);
    }
    // Pixels: the kernel's word, else the cell size, the text area or the sixel
    // geometry as the terminal answered them (xterm answers only the last).
    if (s.pixelWidth <= 0 || s.pixelHeight <= 0) {
        if (session.answers.cellWidth > 0 && session.answers.cellHeight > 0) {
            s.pixelWidth = session.answers.cellWidth * s.columns;
            s.pixelHeight = session.answers.cellHeight * s.rows;
        } else if (session.answers.textWidth > 0 && session.answers.textHeight > 0) {
            s.pixelWidth = session.answers.textWidth;
            s.pixelHeight = session.answers.textHeight;
        } else if (session.answers.sixelWidth > 0 && session.answers.sixelHeight > 0) {
            s.pixelWidth = session.answers.sixelWidth;
            s.pixelHeight = session.answers.sixelHeight;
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
    const bool localEnvironment = session.lineKind == LineKind::TERMINAL;
    const bool environment = !session.answersQuestions && localEnvironment;  // answers go first
    const bool sixelFits = session.answers.sixelWidth <= 0 ||
                           (session.answers.sixelWidth >= SCREEN_WIDTH && session.answers.sixelHeight >= SCREEN_HEIGHT);
    if (session.choices.mode) {
        session.mode = *session.choices.mode;
    } else if (session.answers.kitty || (environment && environmentSays("TERM", "kitty"))) {
        session.mode = PictureMode::KITTY;
    } else if ((session.answers.sixel && sixelFits) || (environment && environmentSays("TERM", "mlterm"))) {
        session.mode = PictureMode::SIXEL;
    } else {
        session.mode = PictureMode::CELLS;
    }
    if (session.choices.colours) {
        session.colours = *session.choices.colours;
    } else if (localEnvironment &&
               (environmentSays("COLORTERM", "truecolor") || environmentSays("COLORTERM", "24bit") ||
                environmentSays("TERM", "direct") || environmentSays("TERM", "kitty"))) {
        session.colours = CellColours::TRUECOLOUR;
    } else if (localEnvironment && environmentSays("TERM", "256col")) {
        session.colours = CellColours::TWO_FIFTY_SIX;
    } else {
        session.colours = CellColours::SIXTEEN;
    }
}

}  // namespace

void layOut() {
    session.size = currentSize();
    session.place = placePicture(session.size);
    std::string clear = "\x1b[0m\x1b[H\x1b[2J";
    if (session.mode == PictureMode::KITTY) clear += kittyForget();
    writeOut(clear);
    if (session.mode == PictureMode::CELLS) {
        std::string error;
        setCellText(session.choices.text);
        if (!startCells(session.place, session.colours, session.choices.charset,
                        session.choices.rate / static_cast<size_t>(FRAME_RATE > 0 ? FRAME_RATE : 30), error))
            outputFailed(error);
        // Cells that reach the text area's bottom-right corner leave that cell alone: a
        // board terminal that wraps as soon as the last column is written (autowrap off
        // or not) would scroll the whole picture up a row.
        const Placement& p = session.place;
        if (p.column + p.columns >= session.size.columns && p.row + p.rows >= session.size.rows) leaveLastCell();
    }
    flowStart(session.flow, session.answersQuestions, TermClock::now());
    session.lastFrameBytes = 0;
}

void detect() {
    // On a modem's line only what the cells need: every byte asked takes its time.
    const size_t lineRate = session.choices.lineRate;
    const bool modem = lineRate > 0 && lineRate <= MODEM_BAUD_AT_MOST / 10;
    std::string questions;
    if (session.choices.probeCharset) {
        questions += ASK_CHARSET;
        ++session.answers.expectCursor;
    }
    if (!session.choices.mode) questions += ASK_KITTY;
    if (!modem) {
        questions += ASK_CELL_SIZE;
        questions += ASK_TEXT_PIXELS;
        questions += ASK_SIXEL_GEOMETRY;
    }
    const TerminalSize known = lineSize();
    if (known.columns <= 0 || known.rows <= 0) {
        questions += ASK_SIZE;
        ++session.answers.expectCursor;
    }
    questions += ASK_ATTRIBUTES;
    const auto asked = TermClock::now();
    writeOut(questions);
    // The questions' bytes take the line's time before any answer can come: on a line the
    // board says is slow, by its rate; on any line, once some answers came the rest are
    // coming too.
    auto wait = std::chrono::milliseconds(DETECT_MS);
    if (lineRate > 0)
        wait = std::max(wait, std::chrono::milliseconds(2000 * questions.size() / lineRate + MODEM_DELAYS_MS));
    wait = std::min(wait, std::chrono::milliseconds(DETECT_AT_MOST_MS));
    while (!session.lineGone && session.answers.deviceAttributes == 0 && !ending()) {
        const auto now = TermClock::now();
        const bool begun = session.answers.cursorReports > 0 || session.answers.cellWidth > 0 ||
                           session.answers.textWidth > 0 || session.answers.sixelWidth > 0 || !session.input.empty();
        if (now >= asked + (begun ? std::chrono::milliseconds(DETECT_AT_MOST_MS) : wait)) break;
        readFor(20);
    }
    session.answersQuestions =
        session.answers.deviceAttributes > 0;  // (a cursor report may still come: it is not a key)
    const double took = std::chrono::duration<double>(TermClock::now() - asked).count();
    if (session.answersQuestions && took > 0.05) session.askedRate = static_cast<double>(questions.size()) / took;
    // One column moved for the two bytes: UTF-8; two: a byte a character.
    if (session.choices.probeCharset && session.answers.cursorReports > 0) {
        const int moved = session.answers.firstCursorColumn - 1;
        if (moved == 1) session.choices.charset = Charset::UTF8;
        if (moved == 2) session.choices.charset = Charset::CP437;
    }
    choose();
    layOut();
}
