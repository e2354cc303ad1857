// record_platform.cpp -- the platform interface for recording: display memory is a plain
// buffer, the keyboard a counter, and standard output is left to the recording (the
// farewell is not part of it).
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/os/console.h"
#include "platform/os/files.h"
#include "platform/os/interrupts.h"
#include "platform/platform.h"
#include "platform/record/progress.h"
#include "platform/record/record.h"

namespace {

RecordRequest request;
FrameSink* sink;
long framesShown;
int waitingKeys;
std::chrono::steady_clock::time_point started, lastProgress;
std::string progressLine;  // what the terminal shows of it now

// A failure, or an interrupt (which may also be why a write failed): nothing is left
// behind but what was there before.
[[noreturn]] void fail(const std::string& why) {
    if (request.progress && !progressLine.empty()) std::fputc('\n', stderr);
    sink->abandon();
    endIfInterrupted();
    (void)writeText(stderr, "bbstro-record: " + why + "\n");  // it names files: any script
    std::exit(1);
}

// The progress line, at the first frame, then at most four times a second, and at the end
// (`finishing`: the output being completed; `finished`: the line ends).
enum class Stage { RUNNING, FINISHING, FINISHED };
void showProgress(Stage stage) {
    const auto now = std::chrono::steady_clock::now();
    const long done = framesShown - request.first + 1;
    if (stage == Stage::RUNNING && done > 1 && now - lastProgress < std::chrono::milliseconds(250)) return;
    lastProgress = now;
    const double seconds = std::chrono::duration<double>(now - started).count();
    std::string text = "bbstro-record: ";
    if (stage == Stage::FINISHING)  // the encoder's last frames and the file's end: the pace says nothing
        text += progressText(done, request.count, 0, false) + ", completing the file";
    else
        text += progressText(done, request.count, seconds, stage == Stage::FINISHED);
    // Asked each time: the terminal may be resized during a long export.
    text = fitted(text, os::terminalColumns(stderr));
    // A line the terminal did not take is no fault of the recording: it goes on regardless.
    (void)std::fputs(overwrite(progressLine, text).c_str(), stderr);
    progressLine = text;
    if (stage == Stage::FINISHED) {
        (void)std::fputc('\n', stderr);
        progressLine.clear();
    }
    (void)std::fflush(stderr);
}

}  // namespace

void catchRecordingInterrupts() {
    os::letWritesFail();
    os::catchInterrupts();
}

void endIfInterrupted() {
    if (const char* by = os::interruptedBy()) {
        std::fprintf(stderr, "bbstro-record: interrupted by %s; nothing was put in place\n", by);
        os::endInterrupted();
    }
}

void startRecording(const RecordRequest& r, FrameSink& s) {
    request = r;
    sink = &s;
    started = lastProgress = std::chrono::steady_clock::now();
}

// screen, setVideoMode and the palette: common/memory_screen.cpp.

void showScreen() {
    ++framesShown;
    if (os::interruptedBy()) fail("");
    if (framesShown < request.first) return;
    // The pace is the written frames': the show's run up to --start is not part of it.
    if (framesShown == request.first) started = lastProgress = std::chrono::steady_clock::now();
    if (!sink->frame(framesShown, screen, colourRegisters)) fail(sink->error());
    if (request.progress) showProgress(Stage::RUNNING);
    if (framesShown == request.first + request.count - 1) ++waitingKeys;
}

bool keyWaiting() { return waitingKeys > 0; }

void readKey() {
    if (waitingKeys > 0) --waitingKeys;
}

void printDollarString(const char*) {}

void exitProgram(int) {
    if (request.progress) showProgress(Stage::FINISHING);
    if (!sink->finish()) fail(sink->error());
    if (request.progress) showProgress(Stage::FINISHED);
    std::exit(0);
}
