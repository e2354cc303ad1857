// term_session.h -- one show on a terminal line, as the terminal backend keeps it: what
// was chosen, what the terminal answered, what is on its way to it, what came back, and
// the stage the show is at. Finding out the terminal (term_detect.cpp) and the frame loop
// with the platform interface (term_platform.cpp) share it; nothing else does.
//
// The stages, and what moves the show from one to the next:
//
//   READY      startTerminalShow: the line checked (a door's handle on standard input and
//              output), the choices kept, the time limit set (`endsAt`).
//     -> ASKING     setVideoMode(0x13): the line taken (raw, alternate screen) and the
//                   questions written; answers read until the device attributes come or
//                   the wait passes: DETECT_MS, longer when the board says the line is
//                   slow (by its rate) or some answers came (up to DETECT_AT_MOST_MS). On a
//                   door's line without --charset, a UTF-8 character is written and the
//                   cursor asked for: one column moved is a UTF-8 terminal. A plain caller
//                   (no ANSI) skips it: READY -> SHOWING.
//   ASKING     `answersQuestions` says whether the terminal answered; the picture mode
//              and colours chosen, the picture laid out.
//     -> SHOWING
//   SHOWING    each showScreen: a new layout after a resize or NAWS, then a frame when
//              the line may take one (line_flow.h; the cells' bytes a frame kept to
//              half a second of the line), then its slot waited for. A frame of
//              a line too slow for it falls back to the cells (a new layout). A key, an
//              end signal, the line gone or the time up make `ending()` true, which the
//              driver takes as a key.
//     -> GIVEN_BACK setVideoMode(0x03): from here every write and wait on the line ends
//                   within END_GRACE of the time limit (limitLine; once the time is up,
//                   from that moment); answers still on their way read (as long as the
//                   line's rate says they take, DRAIN_MS to DRAIN_AT_MOST_MS), the
//                   terminal's settings, screen and a socket's options put back.
//   GIVEN_BACK printDollarString writes the farewell; exitProgram ends a socket's show
//              (finishLine) and the process.
//
// `lineGone` is no stage: it may become true in any stage (a write or read found the
// line closed), and from then on nothing more is written or read.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/common/pacing.h"
#include "platform/term/line_flow.h"
#include "platform/term/telnet.h"
#include "platform/term/term.h"
#include "platform/term/terminal.h"
#include "platform/term/terminal_input.h"

using TermClock = std::chrono::steady_clock;

// The question every frame ends with: its answer says the terminal has read the frame.
inline constexpr const char* ASK_ATTRIBUTES = "\x1b[c";

struct TermSession {
    enum class Stage { READY, ASKING, SHOWING, GIVEN_BACK };
    Stage stage = Stage::READY;
    TermChoices choices;
    LineKind lineKind = LineKind::TERMINAL;
    bool plain = false;                           // the pages' lines as text, no escapes
    std::optional<TermClock::time_point> endsAt;  // --seconds or the drop file's minutes

    // What the terminal is found to be, and how the picture is drawn on it.
    TerminalAnswers answers;
    bool answersQuestions = false;  // answered the first device-attributes question
    double askedRate = 0;           // bytes a second the start-up questions took to be answered: at least the
                                    // line's rate where that took longer than a moment; 0 when they were not
    PictureMode mode = PictureMode::CELLS;
    CellColours colours = CellColours::SIXTEEN;
    TerminalSize size;
    Placement place;

    // The line: what is on its way, and what came back.
    LineFlow flow;
    size_t lastFrameBytes = 0;
    TermClock::time_point lastFrameAt;  // when the last frame began to go out
    std::string arrived;                // as read from the line; on telnet, commands still in it
    TelnetReader telnet;
    std::string input;     // the terminal's bytes: answers and keys
    size_t inputSeen = 0;  // the size of `input` at the last look: unchanged means nothing came
    TermClock::time_point unfinishedSince;
    int waitingKeys = 0;
    bool lineGone = false;

    std::string frame;  // the frame being sent (kept: its buffer is reused frame after frame)
    PaceSchedule schedule;
    std::string note;  // for stderr at the end
};
extern TermSession session;

// The line's operations both halves use (term_platform.cpp).

// Anything that ends the show as a key does: a key, an end signal, the line gone, the
// time up.
bool ending();
// What arrived taken apart into answers and keys (`flush`: an unfinished sequence is a
// key); an answer to a device-attributes question goes to the line's flow.
void takeKeys(bool flush);
// Reads the line for up to `ms`, then takes what came.
void readFor(int ms);
// Writes `bytes` (escaped on telnet); `picture`: a sixel or kitty frame a key may cut
// short. True when all of them went.
bool writeOut(const std::string& bytes, bool picture = false);
// The line given back, the farewell written, `why` on stderr, status 1.
[[noreturn]] void outputFailed(const std::string& why);

// Finding out the terminal (term_detect.cpp).

// ASKING: the questions written and their answers waited for, the mode chosen and the
// picture laid out.
void detect();
// The picture placed in the text area as it now is (cleared, and the cells begun).
void layOut();
