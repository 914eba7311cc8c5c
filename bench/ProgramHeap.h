#pragma once

// The heap settings of the program's main(), applied before any benchmark runs, so the figures are
// the program's. ORVEL_BENCH_DEFAULT_HEAP=1 keeps glibc's defaults, to measure what they buy.

#include <cstdlib>
#include <cstring>

#include "foundation/HeapSettings.h"

namespace bench {
inline const bool kProgramHeap = [] {
    const char* value = std::getenv("ORVEL_BENCH_DEFAULT_HEAP");
    if (value != nullptr && std::strcmp(value, "1") == 0)
        return false;
    ApplyHeapSettings();
    return true;
}();
}  // namespace bench
