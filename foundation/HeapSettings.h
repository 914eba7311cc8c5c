#pragma once

#include <string>

// The heap settings the program runs with, applied once at the start of main() before anything
// is allocated in bulk.
//
// glibc keeps freed small blocks in "fast bins" unmerged and merges them all at once later
// (malloc_consolidate). A timeline of 100,000 events is some six million small blocks: that late
// merging and the searches through bins it leaves fragmented took a third to a half of opening
// and closing one. Without fast bins a freed block is merged at once; the per-thread cache still
// serves the common sizes without locking. Process-wide, so the benchmarks apply it too.
//
// It also gives the main heap 1.875 GiB of address room at its top, offered to the kernel for huge
// pages (Linux with transparent huge pages in "madvise" mode; elsewhere the hint is ignored).
// Large documents write hundreds of megabytes of fresh heap, and on virtual machines first
// touching it 4 KB at a time took about a third of a large import. The room costs no memory until
// used; the price is that the heap's top is no longer given back when a document closes (which
// the heap's fragmentation mostly prevented before as well), and blocks up to 32 MB come from the
// heap. Skipped under the address sanitizer, whose allocator is not glibc's.
void ApplyHeapSettings();

// Offers a large buffer's reserved room to the kernel for huge pages before it is written: on
// virtual machines each 4 KB page fault of fresh memory took about 15 us, so filling tens of
// megabytes cost more than the work that filled them (Linux with transparent huge pages in
// "madvise" mode; elsewhere the hint is ignored). Buffers under 8 MB are left alone.
void OfferHugePages(std::string& buffer);
