// Division by shift and subtract, one quotient bit at a time from the top.
//
// The shifted divisor t = divisor << k is kept only where it can be
// non-zero: a window of one word more than the divisor, standing at word
// k / 32 of the remainder. The 32 bit offsets the window can have are made
// once per division, so shifting t right by one bit is a step to the next
// offset (and one word down after offset 0), never a pass over its words.
// Comparing and subtracting touch only the window's words, and the power of
// two p that the quotient gathers is the bit k itself.
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "sign/bignum/big_magnitude.h"

namespace {

// pdwT[0..cdw] = divisor << nShift, 0 <= nShift < 32.
void LoadShifted(uint32_t* pdwT, const uint32_t* pdwD, uint32_t cdw, uint32_t nShift) {
  if (nShift == 0) {
    memcpy(pdwT, pdwD, size_t(cdw) * sizeof(uint32_t));
    pdwT[cdw] = 0;
    return;
  }
  uint32_t dwLower = 0;
  for (uint32_t i = 0; i < cdw; ++i) {
    pdwT[i] = (pdwD[i] << nShift) | dwLower;
    dwLower = pdwD[i] >> (32 - nShift);
  }
  pdwT[cdw] = dwLower;
}

bool WindowBelow(const uint32_t* pdwR, const uint32_t* pdwT, uint32_t cdw) {
  for (uint32_t i = cdw; i-- > 0;) {
    if (pdwR[i] != pdwT[i]) return pdwR[i] < pdwT[i];
  }
  return false;
}

// The borrow chain is the loop's critical path. On x86 processors it is
// the carry flag itself: subtract-with-borrow, four words a round, the flag
// saved only between rounds (a 32-bit build has no 64-bit registers to take
// two words at a time; TV_BIG_ONE_WORD_SUBTRACT builds its way on x86-64,
// for the tests). Nothing here multiplies.
#if defined(__x86_64__) && !defined(TV_BIG_ONE_WORD_SUBTRACT)
void SubtractWindow(uint32_t* pdwR, const uint32_t* pdwT, uint32_t cdw) {
  unsigned char bBorrow = 0;
  uint32_t i = 0;
  for (; i + 4 <= cdw; i += 4) {
    unsigned long long r0, r1, t0, t1;
    memcpy(&r0, pdwR + i, 8);
    memcpy(&r1, pdwR + i + 2, 8);
    memcpy(&t0, pdwT + i, 8);
    memcpy(&t1, pdwT + i + 2, 8);
    bBorrow = _subborrow_u64(bBorrow, r0, t0, &r0);
    bBorrow = _subborrow_u64(bBorrow, r1, t1, &r1);
    memcpy(pdwR + i, &r0, 8);
    memcpy(pdwR + i + 2, &r1, 8);
  }
  for (; i < cdw; ++i) {
    unsigned int r;
    bBorrow = _subborrow_u32(bBorrow, pdwR[i], pdwT[i], &r);
    pdwR[i] = r;
  }
}
#elif defined(__i386__) || defined(__x86_64__)
void SubtractWindow(uint32_t* pdwR, const uint32_t* pdwT, uint32_t cdw) {
  unsigned char bBorrow = 0;
  uint32_t i = 0;
  for (; i + 4 <= cdw; i += 4) {
    bBorrow = _subborrow_u32(bBorrow, pdwR[i], pdwT[i], &pdwR[i]);
    bBorrow = _subborrow_u32(bBorrow, pdwR[i + 1], pdwT[i + 1], &pdwR[i + 1]);
    bBorrow = _subborrow_u32(bBorrow, pdwR[i + 2], pdwT[i + 2], &pdwR[i + 2]);
    bBorrow = _subborrow_u32(bBorrow, pdwR[i + 3], pdwT[i + 3], &pdwR[i + 3]);
  }
  for (; i < cdw; ++i) bBorrow = _subborrow_u32(bBorrow, pdwR[i], pdwT[i], &pdwR[i]);
}
#else
void SubtractWindow(uint32_t* pdwR, const uint32_t* pdwT, uint32_t cdw) {
  uint32_t dwBorrow = 0;
  for (uint32_t i = 0; i < cdw; ++i) {
    const uint32_t w = pdwR[i], t = pdwT[i];
    const uint32_t d = w - t;
    pdwR[i] = d - dwBorrow;
    dwBorrow = (w < t) | (d < dwBorrow);
  }
}
#endif

}  // namespace

bool BigMagnitude::DivideWithRemainder(const BigMagnitude& dividend,
                                       const BigMagnitude& divisor,
                                       BigMagnitude& remainder) {
  // A zero divisor would never end the shifting.
  if (divisor.cdwUsed == 0) return false;
  if (this == &dividend || this == &divisor || this == &remainder || &remainder == &divisor)
    return false;
  cdwUsed = 0;
  if (!remainder.CopyFrom(dividend)) return false;
  if (remainder.CompareMagnitude(divisor) < 0) return true;

  const uint32_t cdwDivisor = divisor.cdwUsed;
  const uint32_t cdwWindow = cdwDivisor + 1;
  // The highest quotient bit: t = divisor << k has the remainder's length.
  uint32_t k = remainder.BitLength() - divisor.BitLength();
  const uint32_t cdwQuotient = k / 32 + 1;
  // The window at the top may reach one word past the remainder's top word.
  const uint32_t cdwRemainder = k / 32 + cdwWindow;

  // Window j of the scratch holds divisor << j.
  const uint32_t nOffsets = k < 32 ? k + 1 : 32;
  BigMagnitude t;  // scratch, wiped when it goes
  if (cdwWindow > BIG_MAX_WORDS / 32 || !t.Reserve(nOffsets * cdwWindow) ||
      !Reserve(cdwQuotient) || !remainder.Reserve(cdwRemainder))
    return false;
  memset(pdwWords, 0, size_t(cdwQuotient) * sizeof(uint32_t));
  for (uint32_t i = remainder.cdwUsed; i < cdwRemainder; ++i) remainder.pdwWords[i] = 0;
  for (uint32_t j = 0; j < nOffsets; ++j)
    LoadShifted(t.pdwWords + j * cdwWindow, divisor.pdwWords, cdwDivisor, j);

  // Before bit k the remainder is below divisor << (k + 1), so its words
  // above the window are zero and comparing the window decides.
  uint32_t* const pdwR = remainder.pdwWords;
  for (;;) {
    uint32_t* const pdwAt = pdwR + k / 32;
    const uint32_t* const pdwT = t.pdwWords + (k % 32) * cdwWindow;
    if (!WindowBelow(pdwAt, pdwT, cdwWindow)) {
      SubtractWindow(pdwAt, pdwT, cdwWindow);
      pdwWords[k / 32] |= uint32_t(1) << (k % 32);
    }
    if (k == 0) break;
    --k;
  }
  cdwUsed = cdwQuotient;
  TrimUsed();
  remainder.cdwUsed = cdwRemainder;
  remainder.TrimUsed();
  return true;
}
