#pragma once
// How the C library's allocator keeps freed memory, set once at start.
//
// The assistant's answers (a get_rankings answer is some 200 KB, read and
// written as a few buffers of that size) and the store's result lists make
// many short-lived blocks of hundreds of kilobytes. With the allocator's
// defaults each such block is mapped and unmapped again, and freed memory at
// the top of the heap goes back to the system at once, so a call costs more
// in page faults than in its own work. Blocks under 1 MiB come from the heap
// instead, and up to 32 MiB of free memory stays for the next call.
namespace Platform {

inline constexpr int allocatorMapThresholdBytes = 1024 * 1024;
inline constexpr int allocatorTrimThresholdBytes = 32 * 1024 * 1024;

// Applies the thresholds above (glibc); elsewhere it does nothing. Call it
// before any thread starts.
void tuneAllocator();

} // namespace Platform
