#pragma once

// The most the heap grew by while an object of this class lived, for tests that a step's memory
// stays bounded whatever its input. Counted through the address sanitizer's allocation hooks,
// which the test build runs under; elsewhere nothing is counted and Counted() is false. Blocks
// every thread allocates count, so a bound should leave a margin of a megabyte or so.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

class PeakAllocation {
public:
    PeakAllocation()
    {
        counted = Install();
        live = 0;
        peak = 0;
        watching = true;
    }
    ~PeakAllocation() { watching = false; }
    PeakAllocation(const PeakAllocation&) = delete;
    PeakAllocation& operator=(const PeakAllocation&) = delete;

    bool Counted() const { return counted; }
    size_t Bytes() const { return static_cast<size_t>(std::max<int64_t>(peak.load(), 0)); }

private:
    static inline std::atomic<bool> watching{false};
    static inline std::atomic<int64_t> live{0};
    static inline std::atomic<int64_t> peak{0};

#if defined(__SANITIZE_ADDRESS__)
    static void OnMalloc(const volatile void*, size_t size)
    {
        if (!watching)
            return;
        const int64_t now = live += static_cast<int64_t>(size);
        int64_t seen = peak;
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
    }
    static void OnFree(const volatile void* p)
    {
        if (watching && p != nullptr)
            live -= static_cast<int64_t>(__sanitizer_get_allocated_size(p));
    }
    // The sanitizer takes only a few hooks and never lets one go: one pair serves the process.
    static bool Install()
    {
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
        return installed;
    }
#else
    static bool Install()
    {
        return false;
    }
#endif

    bool counted = false;
};
