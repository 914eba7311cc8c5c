// mimalloc's settings for a program that runs on it (cmake/OrvelTargets.cmake,
// orvel_program_allocator), made before main() and before any library of the program allocates in
// bulk.

#include <mimalloc.h>

namespace {

__attribute__((constructor(101))) void SetAllocatorOptions()
{
    // Each of mimalloc's 32 MB segments is offered to the kernel for 2 MB pages (transparent huge
    // pages in "madvise" mode; no huge pages are reserved): opening a large timeline first touches
    // hundreds of megabytes of small blocks, and faulting them in 4 KB at a time cost more than the
    // parse itself.
    mi_option_enable(mi_option_large_os_pages);
}

}  // namespace
