// term_threads_test.cpp -- the terminal's pictures make no thread: every thread made in
// this program is counted (pthread_create is wrapped here), and a second of frames in
// each mode, after the first, adds none. A board runs many doors; a thread a frame each
// would cost more than the picture.
#include <dlfcn.h>
#include <pthread.h>

#include <gtest/gtest.h>

#include <atomic>

#include "driver/driver.h"
#include "platform/null/null_platform.h"
#include "platform/platform.h"
#include "platform/term/pictures.h"

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define BBSTRO_COUNT_THREADS 1
std::atomic<int> threadsMade;

// Every pthread_create of the program (libraries' pools included) comes through here.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    ++threadsMade;
    return real(thread, attr, start, argument);
}
#endif

namespace {

TEST(TermThreads, NoThreadIsMadeAFrame) {
#ifndef BBSTRO_COUNT_THREADS
    GTEST_SKIP() << "the sanitizers wrap pthread_create themselves";
#else
    fake::reset();
    fake::platform.logCalls = false;
    startShow();
    const Placement place = placePicture({80, 25, 0, 0});
    for (PictureMode mode : {PictureMode::CELLS, PictureMode::SIXEL, PictureMode::KITTY}) {
        SCOPED_TRACE(static_cast<int>(mode));
        std::string out, error;
        if (mode == PictureMode::CELLS) {
            ASSERT_TRUE(startCells(place, CellColours::TWO_FIFTY_SIX, Charset::UTF8, 2000, error)) << error;
        }
        int before = 0;
        for (int n = 0; n <= 30; ++n) {
            if (n == 1) before = threadsMade;  // after the first frame: what a mode sets up once
            renderFrame();
            keyEndsShow();
            out.clear();
            if (mode == PictureMode::CELLS) encodeCells(screen, colourRegisters, out);
            if (mode == PictureMode::SIXEL) {
                ASSERT_TRUE(encodeSixel(screen, colourRegisters, 0, 0, out, error)) << error;
            }
            if (mode == PictureMode::KITTY) encodeKitty(screen, colourRegisters, place, out);
            ASSERT_FALSE(out.empty());
        }
        EXPECT_EQ(threadsMade - before, 0) << "threads made in 30 frames";
        if (mode == PictureMode::CELLS) stopCells();
    }
    EXPECT_EQ(threadsMade, 0) << "threads made at all";
#endif
}

}  // namespace
