#pragma once

#include <cstddef>
#include <string>

// The heap settings the program runs with, applied once at the start of main() before anything
// is allocated in bulk.
//
// glibc keeps freed small blocks in "fast bins" unmerged and merges them all at once later
// (malloc_consolidate). A timeline of 100,000 events is some six million small blocks: that late
// merging and the searches through bins it leaves fragmented took a third to a half of opening
// and closing one. Without fast bins a freed block is merged at once; the per-thread cache still
// serves the common sizes without locking. Process-wide, so the benchmarks apply it too. Nothing
// is changed when malloc is not glibc's (the address sanitizer's, or mimalloc in release builds).
void ApplyHeapSettings();

// Gives the top of the main heap room for `bytes` of fresh blocks, offered to the kernel for huge
// pages (Linux with transparent huge pages in "madvise" mode; elsewhere the hint is ignored), for
// an operation about to build hundreds of megabytes of small blocks: on virtual machines first
// touching fresh heap 4 KB at a time took about a third of a large import. Free blocks the heap
// already holds count against `bytes`, room offered earlier stays for later operations, and all
// room together stays under 1.875 GiB. The room costs no memory until used.
//
// The first room offered changes the heap for the rest of the process: its top is no longer given
// back (freeing would move the break below the room, and the heap would grow again unhinted) and
// blocks up to 32 MB come from the heap. Skipped when malloc is not glibc's (the address
// sanitizer's, or mimalloc in release builds).
void OfferHeapRoom(size_t bytes);

// How much room OfferHeapRoom adds for `bytes` when the heap holds `freeBytes` free and `offered`
// bytes were offered before: whole huge pages, nothing under 32 MB, and never past the total.
size_t HeapRoomToAdd(size_t bytes, size_t freeBytes, size_t offered);

// Offers a large buffer's reserved room to the kernel for huge pages before it is written: on
// virtual machines each 4 KB page fault of fresh memory took about 15 us, so filling tens of
// megabytes cost more than the work that filled them (Linux with transparent huge pages in
// "madvise" mode; elsewhere the hint is ignored). Buffers under 8 MB are left alone.
void OfferHugePages(std::string& buffer);

// Gives the memory freed so far back to the system, for after a large document is gone. Only
// mimalloc holds freed memory for later use at that scale; elsewhere this does nothing.
void ReturnFreedMemory();
