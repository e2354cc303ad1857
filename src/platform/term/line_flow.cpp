// line_flow.cpp -- the bytes on their way to a slow line, and its measured rate.
#include "platform/term/line_flow.h"

#include <algorithm>
#include <cassert>
#include <numeric>

namespace {

constexpr int IN_FLIGHT = 2;         // questions on the way, at most
constexpr int SAMPLES_TO_JUDGE = 1;  // answers measured before a line is judged too slow
// Bytes a second of a slow modem: when an answer is due before any rate is measured.
constexpr double SLOWEST_RATE = 3000;
constexpr double SMOOTHING = 0.5;  // weight of a new sample in the rate

double seconds(FlowClock::duration d) { return std::chrono::duration<double>(d).count(); }

// `inFlight` is the bytes of the frames on the way: one that drifted from them would hold
// frames back for good (too many) or flood a slow line (too few).
[[maybe_unused]] bool inFlightAddsUp(const LineFlow& flow) {
    return flow.inFlight == std::accumulate(flow.onTheWay.begin(), flow.onTheWay.end(), size_t{0},
                                            [](size_t sum, const LineFlow::Question& q) { return sum + q.bytes; });
}

}  // namespace

void flowStart(LineFlow& flow, bool answering, FlowClock::time_point now) {
    flow.answering = answering;
    flow.onTheWay.clear();
    flow.inFlight = 0;
    flow.lastAnswer = now;
}

void flowSent(LineFlow& flow, size_t bytes, FlowClock::time_point sent) {
    if (!flow.answering) return;
    if (flow.onTheWay.empty()) flow.lastAnswer = sent;  // the wait for an answer starts now
    flow.onTheWay.push_back({bytes, sent});
    flow.inFlight += bytes;
    assert(inFlightAddsUp(flow));
}

void flowCut(LineFlow& flow) {
    if (flow.onTheWay.empty()) return;
    flow.inFlight -= flow.onTheWay.back().bytes;
    flow.onTheWay.pop_back();
    assert(inFlightAddsUp(flow));
}

void flowAnswered(LineFlow& flow, int count, FlowClock::time_point now) {
    for (; count > 0 && !flow.onTheWay.empty(); --count) {
        const LineFlow::Question q = flow.onTheWay.front();
        flow.onTheWay.pop_front();
        flow.inFlight -= q.bytes;
        // The line carried these bytes from when they went out, or from the answer
        // before when they were queued behind it. Latency makes this a little low,
        // which only errs on the safe side.
        const double took = seconds(now - std::max(q.sent, flow.lastAnswer));
        if (took > 0.001) {
            const double sample = static_cast<double>(q.bytes) / took;
            flow.rate = flow.samples == 0 ? sample : SMOOTHING * sample + (1 - SMOOTHING) * flow.rate;
            ++flow.samples;
        }
        flow.lastAnswer = now;
    }
    assert(inFlightAddsUp(flow));
}

bool flowMayWrite(LineFlow& flow, size_t nextBytes, bool lineHolds, FlowClock::time_point now) {
    if (flow.onTheWay.empty()) return true;
    // Overdue: later than its bytes explain at the measured rate, by ANSWER_LOST.
    const double due = static_cast<double>(flow.inFlight) / (flow.rate > 0 ? flow.rate : SLOWEST_RATE);
    if (lineHolds) flow.lastHeld = now;
    if (seconds(now - std::max(flow.lastAnswer, flow.lastHeld)) > due + seconds(ANSWER_LOST)) {
        flow.onTheWay.clear();
        flow.inFlight = 0;
        flow.lastAnswer = now;
        return true;
    }
    if (flow.rate <= 0 || static_cast<int>(flow.onTheWay.size()) >= IN_FLIGHT) return false;
    return static_cast<double>(flow.inFlight + nextBytes) <= flow.rate * IN_FLIGHT_SECONDS;
}

bool flowTooSlowFor(const LineFlow& flow, size_t frameBytes) {
    return flow.samples >= SAMPLES_TO_JUDGE && static_cast<double>(frameBytes) > flow.rate * FRAME_SECONDS_AT_MOST;
}
