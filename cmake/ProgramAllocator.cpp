// mimalloc's settings for a program that runs on it (cmake/OrvelTargets.cmake,
// orvel_program_allocator).

#include <mimalloc.h>

namespace {

void SetAllocatorOptions()
{
    // Each of mimalloc's segments is offered to the kernel for 2 MB pages (transparent huge pages
    // in "madvise" mode; no huge pages are reserved): opening a large timeline first touches
    // hundreds of megabytes of small blocks, and faulting them in 4 KB at a time cost more than the
    // parse itself.
    mi_option_enable(mi_option_large_os_pages);
}

// Run before any library's initialisation, so before mimalloc sets itself up: enabled only later,
// the same option left a 10,000-event load twice as slow as with it set from the start.
__attribute__((section(".preinit_array"), used)) void (*const kSetAllocatorOptions)() = SetAllocatorOptions;

}  // namespace
