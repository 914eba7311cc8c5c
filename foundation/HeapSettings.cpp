#include "foundation/HeapSettings.h"

#include <malloc.h>

void ApplyHeapSettings()
{
    // Turns the fast bins off (glibc 2.36; GLIBC_TUNABLES=glibc.malloc.mxfast=0 does the same).
    mallopt(M_MXFAST, 0);
}
