#include "foundation/HeapSettings.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t kHugePage = 2u << 20;
// All room together: 1.875 GiB of address room, below M_TRIM_THRESHOLD's limit (an int), or
// freeing it would give it straight back.
constexpr size_t kRoomLimit = size_t{15} << 27;
// Less is not worth a call to the kernel and a heap that no longer shrinks.
constexpr size_t kSmallestRoom = 32u << 20;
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

// mimalloc's, defined only when the program runs on it (linked ahead of the C library): then malloc
// is not glibc's, and glibc's heap tuning would only call into a heap nobody allocates from.
extern "C" int mi_version() noexcept __attribute__((weak));
extern "C" void mi_collect(bool force) noexcept __attribute__((weak));

bool GlibcServesMalloc()
{
    return !kSanitizedHeap && mi_version == nullptr;
}

// The room offered so far. Only the main thread starts imports and full updates.
size_t gOffered = 0;

void OfferRangeForHugePages(uintptr_t begin, uintptr_t end)
{
    const uintptr_t alignedBegin = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t alignedEnd = end & ~(kHugePage - 1);
    if (alignedEnd > alignedBegin) {
        ::madvise(reinterpret_cast<void*>(alignedBegin), alignedEnd - alignedBegin, MADV_HUGEPAGE);
    }
}

// Moves the program break up by about `size`, hints the new room and frees it to the heap's top.
bool AddRoomAtHeapTop(size_t size)
{
    // Freed, the room joins the top of the heap, where it has to stay: giving it back would move
    // the break below it. Setting the trim threshold also fixes glibc's sliding mmap threshold,
    // which is set to the largest block it would have slid to.
    if (gOffered == 0) {
        mallopt(M_TRIM_THRESHOLD, INT_MAX);
        mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    }
    // Taken from the program break, not mapped on its own (volatile: a block only allocated and
    // freed may be optimised away).
    const void* breakBefore = ::sbrk(0);
    mallopt(M_MMAP_MAX, 0);
    void* volatile room = std::malloc(size);
    mallopt(M_MMAP_MAX, kDefaultMmapMax);
    if (room == nullptr) {
        return false;
    }
    // It starts in the heap's old top and ends just below the moved break; a free block found
    // inside the heap is given back unhinted.
    const auto begin = reinterpret_cast<uintptr_t>(room);
    const auto breakAfter = reinterpret_cast<uintptr_t>(::sbrk(0));
    const bool atTop = breakAfter > reinterpret_cast<uintptr_t>(breakBefore) && begin + size <= breakAfter &&
                       breakAfter - begin <= size + kHugePage;
    if (atTop) {
        OfferRangeForHugePages(begin, begin + size);
    }
    std::free(room);
    return atTop;
}

}  // namespace

void ApplyHeapSettings()
{
    if (!GlibcServesMalloc()) {
        return;
    }
    // Turns the fast bins off (glibc 2.36; GLIBC_TUNABLES=glibc.malloc.mxfast=0 does the same).
    mallopt(M_MXFAST, 0);
}

size_t HeapRoomToAdd(size_t bytes, size_t freeBytes, size_t offered)
{
    if (bytes <= freeBytes || offered >= kRoomLimit) {
        return 0;
    }
    const size_t wanted = bytes - freeBytes;
    const size_t room = wanted > kRoomLimit ? kRoomLimit : (wanted + kHugePage - 1) & ~(kHugePage - 1);
    const size_t added = std::min(room, kRoomLimit - offered);
    return added < kSmallestRoom ? 0 : added;
}

void OfferHeapRoom(size_t bytes)
{
    if (!GlibcServesMalloc()) {
        return;
    }
    // The heap's free blocks, top included (all arenas: the main thread's holds nearly all).
    const struct mallinfo2 heap = mallinfo2();
    const size_t room = HeapRoomToAdd(bytes, heap.fordblks, gOffered);
    if (room > 0 && AddRoomAtHeapTop(room)) {
        gOffered += room;
    }
}

void OfferHugePages(std::string& buffer)
{
    if (buffer.capacity() < 4 * kHugePage) {
        return;
    }
    const auto begin = reinterpret_cast<uintptr_t>(buffer.data());
    OfferRangeForHugePages(begin, begin + buffer.capacity());
}

void ReturnFreedMemory()
{
    if (mi_collect != nullptr) {
        mi_collect(true);
    }
}
