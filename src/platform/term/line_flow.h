// line_flow.h -- how much the show may have on its way to the caller: every frame is
// followed by a device-attributes question, and each answer says the terminal has read
// everything up to it. From the bytes each answer covers and the time it took the line's
// rate is measured, so what is in flight is counted in bytes against that rate, not in
// frames: a key is honoured within a second on any line, and a line too slow for a
// picture at all is told apart. No clock or line is read here: the caller passes the
// time, so every transition is testable on its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

using FlowClock = std::chrono::steady_clock;

// At most this long of the line's time may be on its way when a frame goes out, so
// that what follows a key has left within a second.
inline constexpr double IN_FLIGHT_SECONDS = 0.5;
// A frame that alone takes longer than this is too large for the line (a key would
// wait behind it).
inline constexpr double FRAME_SECONDS_AT_MOST = 1.0;
// An answer later than the bytes before it explain by this much was lost.
inline constexpr auto ANSWER_LOST = std::chrono::seconds(2);

struct LineFlow {
    struct Question {
        size_t bytes;                // the frame's bytes before it, the question included
        FlowClock::time_point sent;  // when the frame began to go out
    };
    bool answering = false;            // the terminal answers: paced by answers, else by the line
    std::deque<Question> onTheWay;     // unanswered, oldest first
    size_t inFlight = 0;               // the bytes of `onTheWay`
    double rate = 0;                   // bytes a second, measured; 0 until an answer has come
    int samples = 0;                   // answers the rate was measured from
    FlowClock::time_point lastAnswer;  // or the start
    FlowClock::time_point lastHeld;    // when the line was last seen holding bytes
};

// A new start (a new layout, or after the first questions): `answering` says whether
// the terminal answered them. The rate measured so far is kept.
void flowStart(LineFlow& flow, bool answering, FlowClock::time_point now);
// A frame of `bytes` (its question included) began to go out at `sent`.
void flowSent(LineFlow& flow, size_t bytes, FlowClock::time_point sent);
// The frame last sent was cut short before its question: no answer will come for it.
void flowCut(LineFlow& flow);
// `count` more answers came at `now`: each covers the oldest question on the way.
void flowAnswered(LineFlow& flow, int count, FlowClock::time_point now);
// May a frame of about `nextBytes` go out now? Nothing on the way: always. Otherwise
// while fewer than two questions wait and the bytes on the way with the next frame
// take the line at most IN_FLIGHT_SECONDS (with no rate yet: one frame at a time). A
// question whose answer is overdue is taken as lost (and forgotten) here; never while
// `lineHolds` (the line itself still holds bytes not yet taken: the answer cannot have
// come), and with no rate yet only after the bytes would have taken a slow modem.
bool flowMayWrite(LineFlow& flow, size_t nextBytes, bool lineHolds, FlowClock::time_point now);
// True when the rate is known and a frame of `frameBytes` alone takes the line longer
// than FRAME_SECONDS_AT_MOST.
bool flowTooSlowFor(const LineFlow& flow, size_t frameBytes);
