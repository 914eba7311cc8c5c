#pragma once

// Replaces the global operator new and delete of one benchmark program so it can report the live
// and peak bytes of its heap. Include it from exactly one source file of a program.

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>

// Live and peak bytes of the heap, counted at every allocation, and the number of allocations
// and frees (what a load or a close costs the allocator, whatever the machine's load).
namespace {
std::size_t gLiveBytes = 0;
std::size_t gPeakBytes = 0;
std::size_t gAllocations = 0;
std::size_t gFrees = 0;
// Off while a step is timed against a floor: the program runs without this counter, and its
// malloc_usable_size call on every free would charge a step for each block it lets go. A block
// must be freed in the same state it was allocated in.
bool gCountingHeap = true;

void* CountedAlloc(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    if (gCountingHeap) {
        gLiveBytes += malloc_usable_size(p);
        ++gAllocations;
        gPeakBytes = std::max(gPeakBytes, gLiveBytes);
    }
    return p;
}

void CountedFree(void* p) noexcept
{
    if (!p)
        return;
    if (gCountingHeap) {
        gLiveBytes -= malloc_usable_size(p);
        ++gFrees;
    }
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size)
{
    return CountedAlloc(size);
}
void* operator new[](std::size_t size)
{
    return CountedAlloc(size);
}
void operator delete(void* p) noexcept
{
    CountedFree(p);
}
void operator delete[](void* p) noexcept
{
    CountedFree(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    CountedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    CountedFree(p);
}
// The library's own nothrow allocations (std::stable_sort's buffer among them) are freed through
// the operators above, so they must come from the same counted heap.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return CountedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return CountedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    CountedFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    CountedFree(p);
}
