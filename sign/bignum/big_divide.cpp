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

// Two words at a time: the borrow chain is the loop's critical path, and a
// pair halves it. 64-bit subtraction only; nothing here multiplies.
void SubtractWindow(uint32_t* pdwR, const uint32_t* pdwT, uint32_t cdw) {
  uint64_t qwBorrow = 0;
  uint32_t i = 0;
  for (; i + 2 <= cdw; i += 2) {
    uint64_t r = pdwR[i] | (uint64_t(pdwR[i + 1]) << 32);
    const uint64_t t = pdwT[i] | (uint64_t(pdwT[i + 1]) << 32);
    const uint64_t d = r - t;
    const uint64_t qwOut = (r < t) | (d < qwBorrow);
    r = d - qwBorrow;
    qwBorrow = qwOut;
    pdwR[i] = uint32_t(r);
    pdwR[i + 1] = uint32_t(r >> 32);
  }
  if (i < cdw) pdwR[i] = pdwR[i] - pdwT[i] - uint32_t(qwBorrow);
}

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
