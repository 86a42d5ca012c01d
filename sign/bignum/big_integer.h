// Signed big numbers: handles that share one BigMagnitude by counting its
// owners. Sharing has no copy-on-write: a write through one handle is seen
// by all handles of that magnitude, so the operations below write only into
// magnitudes they have just made.
//
// When memory runs short a handle holds no magnitude (IsValid() is false).
// Every operation given such a handle answers one too, and BigToBytes
// fails on it, so a caller checks once, at the end.
#pragma once

#include <cstdint>

#include "sign/bignum/big_magnitude.h"

class BigInteger {
 public:
  explicit BigInteger(uint32_t dwValue = 0);  // a new magnitude, non-negative
  BigInteger(const BigInteger& other);        // shares other's magnitude
  BigInteger(BigInteger&& other) noexcept;
  BigInteger& operator=(const BigInteger& other);
  BigInteger& operator=(BigInteger&& other) noexcept;
  ~BigInteger();

  bool IsValid() const { return pMagnitude != nullptr; }
  uint32_t BigGetWord(uint32_t i) const;
  bool BigSetWord(uint32_t i, uint32_t dwValue);

  // A handle without a magnitude: the answer of a failed operation.
  static BigInteger Failed();

  BigMagnitude* pMagnitude;
  int32_t bNegative;  // the sign; 0 for non-negative

 private:
  struct NoMagnitude {};
  explicit BigInteger(NoMagnitude) : pMagnitude(nullptr), bNegative(0) {}
  void Release();
};

// a * b in a new magnitude, negative exactly when one of a and b is.
BigInteger BigMultiply(const BigInteger& a, const BigInteger& b);
// The remainder of a's magnitude by n's, with a's sign; fails when n is 0.
BigInteger BigMod(const BigInteger& a, const BigInteger& n);
// s^e mod n, by left-to-right square and multiply, each step reduced by n
// (for an odd n and a non-negative s by Montgomery reduction, which gives
// the same value: big_montgomery.h). With e = 1 the answer is s itself,
// unreduced. Fails when e or n is 0.
BigInteger BigPowMod(const BigInteger& s, const BigInteger& e, const BigInteger& n);

// The cb bytes as a big-endian unsigned number.
BigInteger BigFromBytes(const uint8_t* pb, uint32_t cb);
// The magnitude as exactly cb big-endian bytes, with leading zeros; false,
// leaving pb alone, when it needs more than cb bytes.
bool BigToBytes(const BigInteger& x, uint8_t* pb, uint32_t cb);
