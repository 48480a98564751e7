/*
 * Sets glibc's mmap and trim thresholds from the header's constants; with other C libraries the
 * call does nothing.
 */
#include "Platform/Allocator.h"

#include <cstdlib>   // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Platform {

void tuneAllocator() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, allocatorMapThresholdBytes);
    mallopt(M_TRIM_THRESHOLD, allocatorTrimThresholdBytes);
#endif
}

} // namespace Platform
