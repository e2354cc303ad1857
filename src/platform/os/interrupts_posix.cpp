// interrupts_posix.cpp -- the interrupts of interrupts.h as POSIX signals.
#include <signal.h>
#include <unistd.h>

#include "platform/os/interrupts.h"

namespace os {

namespace {

constexpr int CAUGHT[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile sig_atomic_t caught;

extern "C" void onSignal(int number) { caught = number; }

}  // namespace

void catchInterrupts() {
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked write returns, and the flag is seen
    for (int number : CAUGHT) {
        struct sigaction before;
        // A signal ignored when the program started (nohup, a background job) stays ignored.
        if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(number, &action, nullptr);
    }
}

const char* interruptedBy() {
    switch (caught) {
        case 0:
            return nullptr;
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "SIGQUIT";
    }
}

void endInterrupted() {
    const int number = caught ? caught : SIGTERM;
    // SIGQUIT's default action would dump a core of a program that has already cleaned
    // up; it ends with the status a shell gives a signal's death instead.
    if (number != SIGQUIT) {
        signal(number, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, number);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
        raise(number);
    }
    _exit(128 + number);
}

void letWritesFail() {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

}  // namespace os
