// Where big numbers get their memory.
//
// The library's own definitions (big_memory.cpp) use the C heap. A program
// may link its own definitions of these two functions instead; the tests
// do, to refuse allocations and to look at every block as it is freed.
//
// Every block is overwritten with zeros before it is handed to BigFree:
// the words pass through signature material.
#pragma once

#include <cstddef>

// Returns cb bytes suitably aligned for any object, or null when memory is
// short.
void* BigAllocate(size_t cb);
// Gives back a block from BigAllocate; cb is the size it was asked for.
void BigFree(void* pv, size_t cb);

// Writes zeros over cb bytes in a way the compiler cannot drop, even right
// before the memory is freed.
void BigWipe(void* pv, size_t cb);
