// guard_page.h -- bytes followed by a page the process may not touch, for tests that a
// routine never reads past the end of its input: such a read crashes the test.
#pragma once

#include <cstddef>
#include <cstdint>

// `count` (at most a page) writable bytes ending exactly where an inaccessible page
// begins, or nullptr when the system refuses. Given back with freeBeforeGuardPage.
uint8_t* allocateBeforeGuardPage(size_t count);
void freeBeforeGuardPage(uint8_t* bytes, size_t count);
