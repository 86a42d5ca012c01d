#include <cstdint>

#include "sign/bignum/big_memory.h"

void BigWipe(void* pv, size_t cb) {
  // Volatile stores may not be removed as dead, whatever follows them.
  volatile uint8_t* pb = static_cast<volatile uint8_t*>(pv);
  if ((reinterpret_cast<uintptr_t>(pv) & 3) == 0) {
    volatile uint32_t* pdw = static_cast<volatile uint32_t*>(pv);
    const size_t cdw = cb / 4;
    for (size_t i = cdw; i-- > 0;) pdw[i] = 0;
    for (size_t i = cdw * 4; i < cb; ++i) pb[i] = 0;
    return;
  }
  for (size_t i = cb; i-- > 0;) pb[i] = 0;
}
