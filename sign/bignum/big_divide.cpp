// Division by shift and subtract, one quotient bit at a time from the top.
//
// The shifted divisor t is kept only where it can be non-zero: a window of
// one word more than the divisor, standing at word k / 32 of the remainder
// for quotient bit k. Shifting t right by one bit shifts that window, and
// every time k crosses a word boundary the window moves one word down and
// is reloaded from the divisor. Comparing and subtracting then touch only
// the window's words, and the power of two p that the quotient gathers is
// the bit k itself.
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

// The window shifted right by one bit; its lowest bit is known to be 0.
void ShiftWindowRight1(uint32_t* pdwT, uint32_t cdw) {
  for (uint32_t i = 0; i + 1 < cdw; ++i) pdwT[i] = (pdwT[i] >> 1) | (pdwT[i + 1] << 31);
  pdwT[cdw - 1] >>= 1;
}

bool WindowBelow(const uint32_t* pdwR, const uint32_t* pdwT, uint32_t cdw) {
  for (uint32_t i = cdw; i-- > 0;) {
    if (pdwR[i] != pdwT[i]) return pdwR[i] < pdwT[i];
  }
  return false;
}

void SubtractWindow(uint32_t* pdwR, const uint32_t* pdwT, uint32_t cdw) {
  uint32_t dwBorrow = 0;
  for (uint32_t i = 0; i < cdw; ++i) {
    const uint32_t w = pdwR[i], t = pdwT[i];
    const uint32_t d = w - t;
    pdwR[i] = d - dwBorrow;
    dwBorrow = (w < t) | (d < dwBorrow);
  }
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

  BigMagnitude t;  // scratch, wiped when it goes
  if (!t.Reserve(cdwWindow) || !Reserve(cdwQuotient) || !remainder.Reserve(cdwRemainder))
    return false;
  memset(pdwWords, 0, size_t(cdwQuotient) * sizeof(uint32_t));
  for (uint32_t i = remainder.cdwUsed; i < cdwRemainder; ++i) remainder.pdwWords[i] = 0;
  LoadShifted(t.pdwWords, divisor.pdwWords, cdwDivisor, k % 32);

  // Before bit k the remainder is below divisor << (k + 1), so its words
  // above the window are zero and comparing the window decides.
  uint32_t* const pdwR = remainder.pdwWords;
  for (;;) {
    uint32_t* const pdwAt = pdwR + k / 32;
    if (!WindowBelow(pdwAt, t.pdwWords, cdwWindow)) {
      SubtractWindow(pdwAt, t.pdwWords, cdwWindow);
      pdwWords[k / 32] |= uint32_t(1) << (k % 32);
    }
    if (k == 0) break;
    --k;
    if (k % 32 == 31) {
      LoadShifted(t.pdwWords, divisor.pdwWords, cdwDivisor, 31);
    } else {
      ShiftWindowRight1(t.pdwWords, cdwWindow);
    }
  }
  cdwUsed = cdwQuotient;
  TrimUsed();
  remainder.cdwUsed = cdwRemainder;
  remainder.TrimUsed();
  return true;
}
