#pragma once

// The heap settings of the program's main(), applied before any benchmark runs, so the figures are
// the program's. ORVEL_BENCH_DEFAULT_HEAP=1 keeps glibc's defaults, to measure what they buy.

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "foundation/HeapSettings.h"

namespace bench {
inline const bool kProgramHeap = [] {
    const char* value = std::getenv("ORVEL_BENCH_DEFAULT_HEAP");
    if (value != nullptr && std::strcmp(value, "1") == 0)
        return false;
    ApplyHeapSettings();
    return true;
}();

// The main heap's address room offered for huge pages, in MB (the "hg" flag of its mappings).
inline double HintedHeapMB()
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool heap = false;
    double size = 0;
    double hinted = 0;
    while (std::getline(smaps, line)) {
        if (line.find("[heap]") != std::string::npos) {
            heap = true;
        } else if (heap && line.rfind("Size:", 0) == 0) {
            size = std::strtod(line.c_str() + 5, nullptr) * 1024.0 / 1e6;
        } else if (heap && line.rfind("VmFlags:", 0) == 0) {
            hinted += line.find(" hg") != std::string::npos ? size : 0.0;
            heap = false;
        }
    }
    return hinted;
}
}  // namespace bench
