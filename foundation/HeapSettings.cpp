#include "foundation/HeapSettings.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>

void ApplyHeapSettings()
{
    // Turns the fast bins off (glibc 2.36; GLIBC_TUNABLES=glibc.malloc.mxfast=0 does the same).
    mallopt(M_MXFAST, 0);
}

void OfferHugePages(std::string& buffer)
{
    constexpr size_t kHugePage = 2u << 20;
    if (buffer.capacity() < 4 * kHugePage) {
        return;
    }
    const auto begin = reinterpret_cast<uintptr_t>(buffer.data());
    const uintptr_t alignedBegin = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t alignedEnd = (begin + buffer.capacity()) & ~(kHugePage - 1);
    if (alignedEnd > alignedBegin) {
        ::madvise(reinterpret_cast<void*>(alignedBegin), alignedEnd - alignedBegin, MADV_HUGEPAGE);
    }
}
