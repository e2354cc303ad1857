// guard_page_windows.cpp -- the guard page with VirtualAlloc and VirtualProtect.
#include <windows.h>

#include "guard_page.h"

namespace {
size_t pageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}
}  // namespace

uint8_t* allocateBeforeGuardPage(size_t count) {
    const size_t page = pageSize();
    void* mem = VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!mem) return nullptr;
    uint8_t* guard = static_cast<uint8_t*>(mem) + page;
    // VirtualProtect fails when given nowhere to store the old protection, so it needs this
    // variable although nothing reads it.
    DWORD old = 0;
    if (!VirtualProtect(guard, page, PAGE_NOACCESS, &old)) {
        VirtualFree(mem, 0, MEM_RELEASE);
        return nullptr;
    }
    return guard - count;
}

// MEM_RELEASE takes size 0 and exactly the address VirtualAlloc returned; the sum lands there only
// with the count given at allocation.
void freeBeforeGuardPage(uint8_t* bytes, size_t count) { VirtualFree(bytes + count - pageSize(), 0, MEM_RELEASE); }
