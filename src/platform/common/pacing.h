// pacing.h -- the show's pace on a display: frames on an absolute schedule, one slot a period.
#pragma once

#include <chrono>

using PaceClock = std::chrono::steady_clock;

// The schedule: the slot the next frame waits for; not running before the first frame.
struct PaceSchedule {
    bool running = false;
    PaceClock::time_point nextSlot;
};

// Called once a frame has been shown, at `now`; returns when the next frame may begin
// (`now` or earlier: at once). The slots lie a period apart on an absolute schedule, so a
// frame late by up to one period is caught up: the schedule holds, and the next frame
// simply waits less. A frame more than a period late restarts the schedule at `now`
// rather than running a burst of frames to make up the loss. A period of zero (a rate of
// 0 frames a second) runs unpaced.
inline PaceClock::time_point nextFrameAt(PaceSchedule& schedule, PaceClock::time_point now,
                                         PaceClock::duration period) {
    if (period <= PaceClock::duration::zero()) return now;
    if (!schedule.running) {
        schedule.running = true;
        schedule.nextSlot = now;
    }
    schedule.nextSlot += period;
    if (now > schedule.nextSlot + period) schedule.nextSlot = now;
    return schedule.nextSlot;
}

// The period of a rate in frames a second; zero for 0 (unpaced).
constexpr PaceClock::duration periodOf(int framesPerSecond) {
    return framesPerSecond > 0
               ? std::chrono::duration_cast<PaceClock::duration>(std::chrono::seconds(1)) / framesPerSecond
               : PaceClock::duration::zero();
}
