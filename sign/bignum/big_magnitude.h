// Unsigned big numbers of 32-bit words, least significant word first.
//
// cdwUsed always names the highest non-zero word (0 words: the value 0);
// words from cdwUsed up to cdwAlloc mean nothing and read as 0 through
// GetWord. Products are built from 16-bit partial products (no 64-bit
// multiply anywhere); division is bit-at-a-time shift and subtract.
//
// Every word array is wiped before its memory is given back (Reserve's
// replaced arrays too). Operations that may need memory answer false when
// it cannot be had, or when a precondition is broken (zero divisor, result
// aliasing an operand, a size beyond BIG_MAX_WORDS); the value is then
// well-formed but unspecified.
#pragma once

#include <cstdint>

// Largest magnitude in words (128 MiB): bit lengths and their sums stay
// within 32 bits.
const uint32_t BIG_MAX_WORDS = 1u << 25;

struct BigMagnitude {
  uint32_t* pdwWords = nullptr;
  uint32_t cdwAlloc = 0;
  uint32_t cdwUsed = 0;
  uint32_t cExtraOwners = 0;  // handles sharing this magnitude besides the first

  BigMagnitude() = default;
  ~BigMagnitude() { ReleaseMagnitude(); }
  BigMagnitude(const BigMagnitude&) = delete;
  BigMagnitude& operator=(const BigMagnitude&) = delete;

  uint32_t GetWord(uint32_t i) const { return i < cdwUsed ? pdwWords[i] : 0; }
  bool SetWord(uint32_t i, uint32_t dwValue);
  bool Reserve(uint32_t cdw);
  bool SetSmall(uint32_t dwValue);
  bool CopyFrom(const BigMagnitude& b);

  // 1 when this > b, 0 when equal, -1 when this < b.
  int CompareMagnitude(const BigMagnitude& b) const;
  bool ShiftLeft1();
  void ShiftRight1();
  bool AddMagnitude(const BigMagnitude& b);
  // this = this - b; b must not be larger than this.
  void SubtractMagnitude(const BigMagnitude& b);

  // this = (a * b) mod 2^nBits; this must be neither a nor b.
  bool MultiplyTruncated(const BigMagnitude& a, const BigMagnitude& b, uint32_t nBits);
  // this = a * b.
  bool MultiplyFull(const BigMagnitude& a, const BigMagnitude& b);
  // this = dividend / divisor, remainder = dividend - this * divisor. A zero
  // divisor is refused. this, the divisor and the remainder must be three
  // different magnitudes; the remainder may be the dividend.
  bool DivideWithRemainder(const BigMagnitude& dividend, const BigMagnitude& divisor,
                           BigMagnitude& remainder);

  // Whole-word pieces for Montgomery reduction (big_montgomery.h): this = b
  // mod 2^(32 cdw); this = (2^(32 cdw) - b) mod 2^(32 cdw); this = b *
  // 2^(32 cdw); this = this / 2^(32 cdw). this must not be b.
  bool CopyLowWords(const BigMagnitude& b, uint32_t cdw);
  bool NegateLowWords(const BigMagnitude& b, uint32_t cdw);
  bool ShiftLeftWords(const BigMagnitude& b, uint32_t cdw);
  void ShiftRightWords(uint32_t cdw);

  bool TestBit(uint32_t i) const { return (GetWord(i / 32) >> (i % 32)) & 1; }
  uint32_t BitLength() const;

  // Writes 0 into every allocated word, then frees the array.
  void ReleaseMagnitude();

 private:
  void TrimUsed();
};
