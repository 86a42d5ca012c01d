// The library's allocation functions; kept alone in this file so that a
// program defining its own BigAllocate and BigFree never links these.
#include <cstdlib>

#include "sign/bignum/big_memory.h"

void* BigAllocate(size_t cb) { return malloc(cb == 0 ? 1 : cb); }

void BigFree(void* pv, size_t) { free(pv); }
