// Reads of a mapped file under a read guard (platform/read_guard.h).
//
// A guarded read that faults is abandoned halfway, so what runs under the
// guard must own nothing: here it is a plain function (no closure), handed
// only trivially copyable values (numbers, pointers, plain records; no
// references, strings or containers) and answering one. Heap memory and
// locks a check needs are taken by the caller before or after the call; the
// guarded part computes into fixed-size outputs the caller provides.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/read_guard.h"

// Runs *pResult = pfnRead(args...) with faults inside [pbView, pbView +
// cbView) turned into a false answer (*pResult then untouched).
template <class R, class... Params, class... Args>
bool CallGuarded(const uint8_t* pbView, uint64_t cbView, R* pResult, R (*pfnRead)(Params...),
                 Args... args) {
  static_assert(std::is_trivially_copyable_v<R>, "a guarded read answers a plain value");
  static_assert((std::is_trivially_copyable_v<Params> && ...),
                "a guarded read takes plain values and pointers only");
  static_assert((std::is_trivially_copyable_v<Args> && ...),
                "a guarded read takes plain values and pointers only");
  R result{};
  if (!GuardedRead(pbView, static_cast<size_t>(cbView), [&] { result = pfnRead(args...); })) {
    return false;
  }
  *pResult = result;
  return true;
}
