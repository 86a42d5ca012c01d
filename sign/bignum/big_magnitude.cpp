/*
 * Implements the unsigned word arithmetic beneath the signed handles: storage, shifts, comparison,
 * addition, subtraction and truncated multiplication. Writers first secure room with Reserve, then
 * fill the words, then set cdwUsed, and TrimUsed drops zero words from the top where a result may
 * have them. CompareMagnitude and BitLength rely on that trimmed count and would answer wrongly
 * without it. Reserve does not clear new words, so each writer must fill every word it counts as
 * used.
 */
#include "sign/bignum/big_magnitude.h"

#include <bit>
#include <cstring>

#include "sign/bignum/big_memory.h"

namespace {

// x * y as two 32-bit halves, from four 16 x 16-bit products.
inline void Multiply32(uint32_t x, uint32_t y, uint32_t& dwHigh, uint32_t& dwLow) {
  const uint32_t xl = x & 0xFFFF, xh = x >> 16;
  const uint32_t yl = y & 0xFFFF, yh = y >> 16;
  const uint32_t ll = xl * yl, hl = xh * yl, lh = xl * yh, hh = xh * yh;
  // This sum can wrap, and its lost carry is worth 2^32 * 2^16. With x = y = 0xFFFFFFFF all four
  // products are 0xFFFE0001, mid is 0xFFFC0002 with a carry, dwLow wraps to 1 and dwHigh becomes
  // 0xFFFFFFFE.
  const uint32_t mid = hl + lh;
  const uint32_t midCarry = mid < hl;  // worth 2^48
  dwLow = ll + (mid << 16);
  dwHigh = hh + (mid >> 16) + (midCarry << 16) + (dwLow < ll);
}

// cdw is the allocated count, not the used one: words above cdwUsed can still hold parts of
// earlier values.
void FreeWords(uint32_t* pdw, uint32_t cdw) {
  if (pdw == nullptr) return;
  BigWipe(pdw, size_t(cdw) * sizeof(uint32_t));
  BigFree(pdw, size_t(cdw) * sizeof(uint32_t));
}

}  // namespace

void BigMagnitude::TrimUsed() {
  while (cdwUsed != 0 && pdwWords[cdwUsed - 1] == 0) --cdwUsed;
}

// Grows to exactly cdw words and never shrinks. The new array is obtained before the old one is
// given up, so a refusal changes nothing; only the used words are carried over.
bool BigMagnitude::Reserve(uint32_t cdw) {
  if (cdwAlloc >= cdw) return true;
  if (cdw > BIG_MAX_WORDS) return false;
  uint32_t* pdwNew = static_cast<uint32_t*>(BigAllocate(size_t(cdw) * sizeof(uint32_t)));
  if (pdwNew == nullptr) return false;
  if (cdwUsed != 0) memcpy(pdwNew, pdwWords, size_t(cdwUsed) * sizeof(uint32_t));
  // The old words are wiped like any others: they held the same value.
  FreeWords(pdwWords, cdwAlloc);
  pdwWords = pdwNew;
  cdwAlloc = cdw;
  return true;
}

bool BigMagnitude::SetWord(uint32_t i, uint32_t dwValue) {
  if (i < cdwUsed) {
    pdwWords[i] = dwValue;
    // Only a zero in the top word can break the rule that the top word is non-zero.
    if (dwValue == 0 && i == cdwUsed - 1) TrimUsed();
    return true;
  }
  // Words above the top already read as 0, so no memory is needed.
  if (dwValue == 0) return true;
  // The range test comes first because i + 1 would wrap to 0 for i = 0xFFFFFFFF, and Reserve(0)
  // succeeds.
  if (i >= BIG_MAX_WORDS || !Reserve(i + 1)) return false;
  // The gap may hold leftovers of a longer value or of fresh memory.
  for (uint32_t j = cdwUsed; j < i; ++j) pdwWords[j] = 0;
  pdwWords[i] = dwValue;
  cdwUsed = i + 1;
  return true;
}

bool BigMagnitude::SetSmall(uint32_t dwValue) {
  cdwUsed = 0;
  return SetWord(0, dwValue);
}

bool BigMagnitude::CopyFrom(const BigMagnitude& b) {
  if (&b == this) return true;
  // Dropping the old value first keeps Reserve from copying words that are about to be
  // overwritten; if it fails, the value is 0.
  cdwUsed = 0;
  if (!Reserve(b.cdwUsed)) return false;
  if (b.cdwUsed != 0) memcpy(pdwWords, b.pdwWords, size_t(b.cdwUsed) * sizeof(uint32_t));
  cdwUsed = b.cdwUsed;
  return true;
}

bool BigMagnitude::CopyLowWords(const BigMagnitude& b, uint32_t cdw) {
  if (&b == this) return false;
  const uint32_t cdwKept = b.cdwUsed < cdw ? b.cdwUsed : cdw;
  cdwUsed = 0;
  if (!Reserve(cdwKept)) return false;
  if (cdwKept != 0) memcpy(pdwWords, b.pdwWords, size_t(cdwKept) * sizeof(uint32_t));
  cdwUsed = cdwKept;
  // The cut can expose zeros: {5, 0, 7} cut to two words must end as {5}.
  TrimUsed();
  return true;
}

bool BigMagnitude::NegateLowWords(const BigMagnitude& b, uint32_t cdw) {
  if (&b == this) return false;
  cdwUsed = 0;
  if (!Reserve(cdw)) return false;
  // Two's complement: the words inverted, plus one, the carry out dropped.
  uint64_t qwCarry = 1;
  // For b = {1} and two words: ~1 + 1 = 0xFFFFFFFF without a carry, then ~0 = 0xFFFFFFFF, together
  // 2^64 - 1. For b = 0 the carry runs through every word and the result is 0.
  for (uint32_t i = 0; i < cdw; ++i) {
    qwCarry += uint32_t(~b.GetWord(i));
    pdwWords[i] = uint32_t(qwCarry);
    qwCarry >>= 32;
  }
  cdwUsed = cdw;
  TrimUsed();
  return true;
}

bool BigMagnitude::ShiftLeftWords(const BigMagnitude& b, uint32_t cdw) {
  if (&b == this || b.cdwUsed > BIG_MAX_WORDS - cdw) return false;
  cdwUsed = 0;
  // A shifted zero stays without words; the zero words below would otherwise count as used.
  if (b.cdwUsed == 0) return true;
  if (!Reserve(b.cdwUsed + cdw)) return false;
  memset(pdwWords, 0, size_t(cdw) * sizeof(uint32_t));
  memcpy(pdwWords + cdw, b.pdwWords, size_t(b.cdwUsed) * sizeof(uint32_t));
  cdwUsed = b.cdwUsed + cdw;
  return true;
}

void BigMagnitude::ShiftRightWords(uint32_t cdw) {
  if (cdw >= cdwUsed) {
    cdwUsed = 0;
    return;
  }
  // The ranges can overlap, hence memmove. The top word moves down unchanged and non-zero, so no
  // trim is needed.
  memmove(pdwWords, pdwWords + cdw, size_t(cdwUsed - cdw) * sizeof(uint32_t));
  cdwUsed -= cdw;
}

int BigMagnitude::CompareMagnitude(const BigMagnitude& b) const {
  // With non-zero top words, more words means a larger value.
  if (cdwUsed != b.cdwUsed) return cdwUsed > b.cdwUsed ? 1 : -1;
  for (uint32_t i = cdwUsed; i-- > 0;) {
    if (pdwWords[i] != b.pdwWords[i]) return pdwWords[i] > b.pdwWords[i] ? 1 : -1;
  }
  return 0;
}

bool BigMagnitude::ShiftLeft1() {
  if (cdwUsed == 0) return true;
  const uint32_t dwOut = pdwWords[cdwUsed - 1] >> 31;
  // Room for the carry first, so that a failure leaves the value as it was.
  if (dwOut != 0 && !Reserve(cdwUsed + 1)) return false;
  uint32_t dwCarry = 0;
  for (uint32_t i = 0; i < cdwUsed; ++i) {
    const uint32_t w = pdwWords[i];
    pdwWords[i] = (w << 1) | dwCarry;
    dwCarry = w >> 31;
  }
  if (dwOut != 0) pdwWords[cdwUsed++] = dwOut;
  return true;
}

void BigMagnitude::ShiftRight1() {
  uint32_t dwCarry = 0;
  // Runs from the top down, since the low bit of each word becomes bit 31 of the word below.
  for (uint32_t i = cdwUsed; i-- > 0;) {
    const uint32_t w = pdwWords[i];
    pdwWords[i] = (w >> 1) | dwCarry;
    dwCarry = w << 31;
  }
  TrimUsed();
}

bool BigMagnitude::AddMagnitude(const BigMagnitude& b) {
  // When b is this, Reserve may replace the array; b.pdwWords is read afresh in the loop and
  // cdwUsed changes only after it, so doubling works.
  const uint32_t cdwB = b.cdwUsed;  // b may be this
  const uint32_t n = cdwUsed > cdwB ? cdwUsed : cdwB;
  if (n == 0) return true;
  // One word more for the carry, reserved first so that a failure leaves
  // the value as it was.
  if (n >= BIG_MAX_WORDS || !Reserve(n + 1)) return false;
  for (uint32_t i = cdwUsed; i < n; ++i) pdwWords[i] = 0;
  uint32_t dwCarry = 0;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t dwSum = pdwWords[i] + dwCarry;
    // At most one of the two additions wraps: if this one does, dwSum is 0 and adding dwB cannot.
    // The carry stays 0 or 1.
    dwCarry = dwSum < dwCarry;
    const uint32_t dwB = i < cdwB ? b.pdwWords[i] : 0;
    dwSum += dwB;
    dwCarry += dwSum < dwB;
    pdwWords[i] = dwSum;
  }
  pdwWords[n] = dwCarry;
  cdwUsed = dwCarry != 0 ? n + 1 : n;
  TrimUsed();
  return true;
}

void BigMagnitude::SubtractMagnitude(const BigMagnitude& b) {
  const uint32_t cdwB = b.cdwUsed < cdwUsed ? b.cdwUsed : cdwUsed;
  uint32_t dwBorrow = 0;
  uint32_t i = 0;
  for (; i < cdwB; ++i) {
    const uint32_t t = b.pdwWords[i] + dwBorrow;
    // t wrapped: b's word was 0xFFFFFFFF with a borrow pending; subtracting
    // 2^32 leaves the word as it is and keeps the borrow.
    if (t < dwBorrow) continue;
    const uint32_t w = pdwWords[i];
    pdwWords[i] = w - t;
    dwBorrow = w < t;
  }
  // Past b's words only the borrow is left: a zero word turns into 0xFFFFFFFF and passes it on,
  // the first non-zero word absorbs it.
  for (; dwBorrow != 0 && i < cdwUsed; ++i) dwBorrow = pdwWords[i]-- == 0;
  TrimUsed();
}

bool BigMagnitude::MultiplyTruncated(const BigMagnitude& a, const BigMagnitude& b,
                                     uint32_t nBits) {
  // The result is cleared before the operands are read, so an alias would lose its value.
  if (&a == this || &b == this) return false;
  const uint32_t cdwResult = nBits / 32 + (nBits % 32 != 0);
  cdwUsed = 0;
  if (cdwResult == 0) return true;
  if (!Reserve(cdwResult)) return false;
  uint32_t* const pdw = pdwWords;
  memset(pdw, 0, size_t(cdwResult) * sizeof(uint32_t));

  // Read once: the stores below could alias the members, which would
  // otherwise be read again for every word.
  const uint32_t* const pdwA = a.pdwWords;
  const uint32_t* const pdwB = b.pdwWords;
  const uint32_t cdwA = a.cdwUsed < cdwResult ? a.cdwUsed : cdwResult;
  const uint32_t cdwUsedB = b.cdwUsed;
  for (uint32_t j = 0; j < cdwA; ++j) {
    const uint32_t x = pdwA[j];
    if (x == 0) continue;
    // Row j adds x * b into the words from j on, cut at the result's end.
    uint32_t* const pdwRow = pdw + j;
    const uint32_t cdwRow = cdwResult - j;
    const uint32_t cdwB = cdwUsedB < cdwRow ? cdwUsedB : cdwRow;
    uint32_t dwCarry = 0;
    uint32_t i = 0;
    for (; i < cdwB; ++i) {
      uint32_t dwHigh, dwLow;
      Multiply32(x, pdwB[i], dwHigh, dwLow);
      dwLow += dwCarry;
      // dwHigh cannot wrap: the product, the carry and the word already there add up to at most
      // (2^32 - 1)^2 + 2 * (2^32 - 1) = 2^64 - 1.
      dwHigh += dwLow < dwCarry;
      const uint32_t w = pdwRow[i] + dwLow;
      dwHigh += w < dwLow;
      pdwRow[i] = w;
      dwCarry = dwHigh;
    }
    // A carry that reaches the end of the result is dropped, as the reduction mod 2^nBits demands.
    for (; dwCarry != 0 && i < cdwRow; ++i) {
      const uint32_t w = pdwRow[i] + dwCarry;
      dwCarry = w < dwCarry;
      pdwRow[i] = w;
    }
  }
  // For nBits = 70 there are three words, and the top one keeps 70 - 64 = 6 bits, mask 0x3F.
  if (nBits % 32 != 0) pdw[cdwResult - 1] &= (uint32_t(1) << (nBits % 32)) - 1;
  cdwUsed = cdwResult;
  TrimUsed();
  return true;
}

bool BigMagnitude::MultiplyFull(const BigMagnitude& a, const BigMagnitude& b) {
  // A product has no more bits than its factors together, so nothing is cut. With each operand
  // within BIG_MAX_WORDS the sum is at most 2^31.
  return MultiplyTruncated(a, b, a.BitLength() + b.BitLength());
}

uint32_t BigMagnitude::BitLength() const {
  if (cdwUsed == 0) return 0;
  // The top word 0x10 has 27 leading zeros, so a single word gives 32 - 27 = 5.
  return 32 * cdwUsed - uint32_t(std::countl_zero(pdwWords[cdwUsed - 1]));
}

// Leaves an empty magnitude that can be used again; the destructor may then repeat the call, as
// FreeWords ignores a null array.
void BigMagnitude::ReleaseMagnitude() {
  FreeWords(pdwWords, cdwAlloc);
  pdwWords = nullptr;
  cdwAlloc = 0;
  cdwUsed = 0;
}
