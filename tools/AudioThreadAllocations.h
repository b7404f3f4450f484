#pragma once

// Heap allocations and frees made by the current thread while counting is on
// for it (see AudioThreadAllocations.cpp).
namespace audio_thread_allocations
{
struct Counts
{
    long allocations = 0;
    long frees = 0;
};

// False when the build cannot replace the allocator (under AddressSanitizer).
bool available();

// Turns counting on or off for the calling thread.
void setCounting (bool on);

// Totals over every thread so far.
Counts counts();
} // namespace audio_thread_allocations
