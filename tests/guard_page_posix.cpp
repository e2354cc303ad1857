// guard_page_posix.cpp -- the guard page with mmap and mprotect.
#include <sys/mman.h>
#include <unistd.h>

#include "guard_page.h"

namespace {
size_t pageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }
}  // namespace

uint8_t* allocateBeforeGuardPage(size_t count) {
    const size_t page = pageSize();
    void* mem = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) return nullptr;
    uint8_t* guard = static_cast<uint8_t*>(mem) + page;
    if (mprotect(guard, page, PROT_NONE) != 0) {
        munmap(mem, 2 * page);
        return nullptr;
    }
    // With 4096-byte pages and a count of 16 this is offset 4080, so byte 15 is the page's last
    // and touching byte 16 faults.
    return guard - count;
}

void freeBeforeGuardPage(uint8_t* bytes, size_t count) {
    const size_t page = pageSize();
    // Adding count leads back to the guard page, and one page less is the mapping's start, so
    // count must equal the allocation's.
    munmap(bytes + count - page, 2 * page);
}
