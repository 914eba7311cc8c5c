#include "foundation/HeapSettings.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t kHugePage = 2u << 20;
// 1.875 GiB of address room; a page becomes memory when malloc first hands it out. Below
// M_TRIM_THRESHOLD's limit (an int), or freeing it would give it straight back.
constexpr size_t kHeapReserve = size_t{15} << 27;
// glibc's own limits: DEFAULT_MMAP_MAX, and the largest block it would come to serve from the
// heap by itself (DEFAULT_MMAP_THRESHOLD_MAX on 64-bit systems).
constexpr int kDefaultMmapMax = 65536;
constexpr int kLargestHeapBlock = 32 << 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizedHeap = true;
#else
constexpr bool kSanitizedHeap = false;
#endif
#else
constexpr bool kSanitizedHeap = false;
#endif

void OfferRangeForHugePages(uintptr_t begin, uintptr_t end)
{
    const uintptr_t alignedBegin = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t alignedEnd = end & ~(kHugePage - 1);
    if (alignedEnd > alignedBegin) {
        ::madvise(reinterpret_cast<void*>(alignedBegin), alignedEnd - alignedBegin, MADV_HUGEPAGE);
    }
}

void ReserveHintedHeap()
{
    if (kSanitizedHeap) {
        return;
    }
    // Taken from the program break, not mapped on its own, so that freeing it leaves the room at
    // the top of the main heap (volatile: a block only allocated and freed may be optimised away).
    const void* breakBefore = ::sbrk(0);
    mallopt(M_MMAP_MAX, 0);
    void* volatile room = std::malloc(kHeapReserve);
    mallopt(M_MMAP_MAX, kDefaultMmapMax);
    if (room == nullptr) {
        return;
    }
    // It starts in the heap's old top and ends just below the moved break; anything else (a
    // mapping glibc fell back to) is given back unhinted.
    const auto begin = reinterpret_cast<uintptr_t>(room);
    const auto breakAfter = reinterpret_cast<uintptr_t>(::sbrk(0));
    if (breakAfter <= reinterpret_cast<uintptr_t>(breakBefore) || begin + kHeapReserve > breakAfter ||
        breakAfter - begin > kHeapReserve + kHugePage) {
        std::free(room);
        return;
    }
    // Freed, the room joins the top of the heap, where it stays: giving it back would move the
    // break below it, and the heap would grow again without the hint.
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    OfferRangeForHugePages(begin, begin + kHeapReserve);
    std::free(room);
}

}  // namespace

void ApplyHeapSettings()
{
    // Turns the fast bins off (glibc 2.36; GLIBC_TUNABLES=glibc.malloc.mxfast=0 does the same).
    mallopt(M_MXFAST, 0);
    ReserveHintedHeap();
}

void OfferHugePages(std::string& buffer)
{
    if (buffer.capacity() < 4 * kHugePage) {
        return;
    }
    const auto begin = reinterpret_cast<uintptr_t>(buffer.data());
    OfferRangeForHugePages(begin, begin + buffer.capacity());
}
