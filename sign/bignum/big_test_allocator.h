// The tests' definitions of BigAllocate and BigFree: they refuse a chosen
// request and check that every block comes back wiped and whole.
#pragma once

#include <cstddef>

struct TestAllocatorCounts {
  size_t nLive;        // blocks handed out and not yet freed
  size_t nFrees;       // blocks freed so far
  size_t nDirtyFrees;  // blocks that held a non-zero byte when freed
  size_t nBadFrees;    // frees of unknown blocks or with the wrong size
};

TestAllocatorCounts TestAllocatorGet();
// Refuses the request made after nGranted more have been granted; a
// negative count refuses nothing.
void TestAllocatorRefuseAfter(long nGranted);
// Whether a request has been refused since TestAllocatorRefuseAfter.
bool TestAllocatorRefused();
