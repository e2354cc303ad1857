// record.h -- the recording backend: the show runs as it always does, and every frame
// it presents is handed to a FrameSink instead of a display. After the last frame asked
// for, a keystroke is waiting, so the show ends through its own exit sequence; its
// exitProgram then finishes the sink and ends the program (0 when everything was
// written, 1 when not). No pacing: frames go as fast as they are made.
#pragma once

#include <string>

#include "platform/common/colour_registers.h"
#include "types.h"

// Where the frames go. Each call returns false on failure, with error() saying why.
struct FrameSink {
    virtual ~FrameSink() = default;
    // Frame `number` (counted from 1, as the show counts), as `screen` shows it now.
    virtual bool frame(long number, const Surface& screen, const ColourRegisters& colours) = 0;
    // Every frame is in: make the output whole and put it in place.
    virtual bool finish() = 0;
    // Something failed or the run was interrupted: leave no partial output behind.
    virtual void abandon() = 0;
    virtual std::string error() const = 0;
};

struct RecordRequest {
    long first = 1;         // the first frame handed to the sink
    long count = 128;       // how many frames
    bool progress = false;  // a progress line on stderr (a terminal, and not --quiet)
};

// From here on a write to a closed pipe fails rather than ending the program, and SIGINT,
// SIGTERM and the like are caught, to be acted on between frames. Call before the sink
// opens anything, so that no temporary file is ever left behind.
void catchRecordingInterrupts();

// After an interrupt: says so on stderr and ends the program as the signal would. Returns
// when there was none. What the sink made is to be thrown away first.
void endIfInterrupted();

// Call before runShow(), after catchRecordingInterrupts().
void startRecording(const RecordRequest& request, FrameSink& sink);
