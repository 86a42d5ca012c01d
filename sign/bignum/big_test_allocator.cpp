/*
 * Keeps a table of live blocks with their sizes, so that a free can be checked against the request
 * that produced it. BigAllocate fills and records a block; BigFree looks it up, scans it for
 * non-zero bytes and only then releases it.
 */
#include "sign/bignum/big_test_allocator.h"

#include <cstdint>
#include <cstdlib>
#include <map>

#include "sign/bignum/big_memory.h"

namespace {

struct State {
  std::map<void*, size_t> live;
  TestAllocatorCounts counts{};
  long nUntilRefusal = -1;
  bool bRefused = false;
};

State& GetState() {
  static State* pState = new State();  // outlives every static number
  return *pState;
}

}  // namespace

void* BigAllocate(size_t cb) {
  State& state = GetState();
  // The refusal disarms itself: after TestAllocatorRefuseAfter(2) two requests pass, the third
  // gets null and the fourth passes again.
  if (state.nUntilRefusal == 0) {
    state.nUntilRefusal = -1;
    state.bRefused = true;
    return nullptr;
  }
  if (state.nUntilRefusal > 0) --state.nUntilRefusal;
  void* pv = malloc(cb == 0 ? 1 : cb);
  if (pv == nullptr) return nullptr;
  // Fresh blocks are dirty, so a block freed clean was wiped, not untouched.
  for (size_t i = 0; i < cb; ++i) static_cast<uint8_t*>(pv)[i] = 0xA5;
  state.live[pv] = cb;
  ++state.counts.nLive;
  return pv;
}

void BigFree(void* pv, size_t cb) {
  State& state = GetState();
  auto it = state.live.find(pv);
  // A rejected free touches nothing: the block is neither scanned nor released, and a known one
  // stays in the table.
  if (it == state.live.end() || it->second != cb) {
    ++state.counts.nBadFrees;
    return;
  }
  for (size_t i = 0; i < cb; ++i) {
    if (static_cast<const uint8_t*>(pv)[i] != 0) {
      ++state.counts.nDirtyFrees;
      break;
    }
  }
  state.live.erase(it);
  --state.counts.nLive;
  ++state.counts.nFrees;
  free(pv);
}

TestAllocatorCounts TestAllocatorGet() { return GetState().counts; }

void TestAllocatorRefuseAfter(long nGranted) {
  GetState().nUntilRefusal = nGranted;
  GetState().bRefused = false;
}

bool TestAllocatorRefused() { return GetState().bRefused; }
