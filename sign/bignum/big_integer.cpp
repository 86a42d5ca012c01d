/*
 * Implements the signed handles and the arithmetic built on them: products, remainders, modular
 * powers and conversion to and from big-endian bytes. Copies raise cExtraOwners and Release lowers
 * it, destroying the magnitude when no other owner is left; the count is a plain integer, so
 * handles of one magnitude need outside locking across threads. Each operation checks its
 * operands, makes a new handle and lets BigMagnitude write into it, so operands may share a
 * magnitude. A refused allocation travels on as an invalid handle.
 */
#include "sign/bignum/big_integer.h"

#include <new>
#include <utility>

#include "sign/bignum/big_memory.h"
#include "sign/bignum/big_montgomery.h"

BigInteger::BigInteger(uint32_t dwValue) : pMagnitude(nullptr), bNegative(0) {
  void* pv = BigAllocate(sizeof(BigMagnitude));
  if (pv == nullptr) return;
  pMagnitude = new (pv) BigMagnitude();
  // Zero needs no word array, so SetSmall(0) asks for no further memory; for other values a
  // refusal gives the block back and leaves the handle invalid.
  if (!pMagnitude->SetSmall(dwValue)) Release();
}

BigInteger::BigInteger(const BigInteger& other)
    : pMagnitude(other.pMagnitude), bNegative(other.bNegative) {
  if (pMagnitude != nullptr) ++pMagnitude->cExtraOwners;
}

BigInteger::BigInteger(BigInteger&& other) noexcept
    : pMagnitude(std::exchange(other.pMagnitude, nullptr)), bNegative(other.bNegative) {}

BigInteger& BigInteger::operator=(const BigInteger& other) {
  // Share first: releasing first would free a magnitude assigned to itself.
  if (other.pMagnitude != nullptr) ++other.pMagnitude->cExtraOwners;
  // Both fields are read before Release, which clears this handle's pointer: in a self-assignment
  // other is the same object.
  BigMagnitude* pShared = other.pMagnitude;
  const int32_t bSign = other.bNegative;
  Release();
  pMagnitude = pShared;
  bNegative = bSign;
  return *this;
}

BigInteger& BigInteger::operator=(BigInteger&& other) noexcept {
  // Without this test a self-move would release the magnitude and then take back a null pointer.
  if (this != &other) {
    Release();
    pMagnitude = std::exchange(other.pMagnitude, nullptr);
    bNegative = other.bNegative;
  }
  return *this;
}

BigInteger::~BigInteger() { Release(); }

// Clears the pointer first, so a second call does nothing. cExtraOwners leaves out one owner, so 0
// means this handle is the last.
void BigInteger::Release() {
  BigMagnitude* pMag = std::exchange(pMagnitude, nullptr);
  if (pMag == nullptr) return;
  if (pMag->cExtraOwners > 0) {
    --pMag->cExtraOwners;
    return;
  }
  pMag->~BigMagnitude();  // wipes and frees the words
  BigWipe(pMag, sizeof(BigMagnitude));
  BigFree(pMag, sizeof(BigMagnitude));
}

BigInteger BigInteger::Failed() { return BigInteger(NoMagnitude()); }

uint32_t BigInteger::BigGetWord(uint32_t i) const {
  return pMagnitude != nullptr ? pMagnitude->GetWord(i) : 0;
}

bool BigInteger::BigSetWord(uint32_t i, uint32_t dwValue) {
  return pMagnitude != nullptr && pMagnitude->SetWord(i, dwValue);
}

BigInteger BigMultiply(const BigInteger& a, const BigInteger& b) {
  if (!a.IsValid() || !b.IsValid()) return BigInteger::Failed();
  BigInteger product;
  // The product is new, so MultiplyFull cannot refuse it as an alias, even when a and b are one
  // handle, as in squaring.
  if (!product.IsValid() || !product.pMagnitude->MultiplyFull(*a.pMagnitude, *b.pMagnitude))
    return BigInteger::Failed();
  product.bNegative = (a.bNegative != 0) != (b.bNegative != 0);
  return product;
}

BigInteger BigMod(const BigInteger& a, const BigInteger& n) {
  if (!a.IsValid() || !n.IsValid()) return BigInteger::Failed();
  BigInteger remainder;
  BigMagnitude quotient;  // scratch, wiped when it goes
  if (!remainder.IsValid() ||
      !quotient.DivideWithRemainder(*a.pMagnitude, *n.pMagnitude, *remainder.pMagnitude))
    return BigInteger::Failed();
  // Truncating remainder: -7 by 3 gives magnitude 1 and a negative sign, so -1 and not 2.
  remainder.bNegative = a.bNegative;
  return remainder;
}

BigInteger BigPowMod(const BigInteger& s, const BigInteger& e, const BigInteger& n) {
  if (!s.IsValid() || !e.IsValid() || !n.IsValid()) return BigInteger::Failed();
  // s^0 is not s: without a set bit there is no exponent to work down from.
  const uint32_t nBits = e.pMagnitude->BitLength();
  if (nBits == 0 || n.pMagnitude->cdwUsed == 0) return BigInteger::Failed();
  // An odd modulus (every RSA modulus) gives the same value by Montgomery
  // multiplication, without a division after every product.
  if (nBits >= 2 && s.bNegative == 0 && (n.pMagnitude->GetWord(0) & 1) != 0) {
    // Exponent 1 stays out of this branch so that s comes back unreduced, and a negative s because
    // only magnitudes are passed on.
    BigInteger power;
    if (!power.IsValid() ||
        !MontgomeryPowMod(*s.pMagnitude, *e.pMagnitude, *n.pMagnitude, *power.pMagnitude))
      return BigInteger::Failed();
    return power;
  }
  // Starting from s accounts for the exponent's top bit. For e = 5 (binary 101) the loop squares
  // to s^2, then squares and multiplies to s^5. With e = 1 it does not run, and the answer shares
  // s's magnitude.
  BigInteger result = s;
  for (uint32_t i = nBits - 1; i-- > 0;) {
    result = BigMod(BigMultiply(result, result), n);
    if (e.pMagnitude->TestBit(i)) result = BigMod(BigMultiply(result, s), n);
    if (!result.IsValid()) break;
  }
  return result;
}

BigInteger BigFromBytes(const uint8_t* pb, uint32_t cb) {
  if (pb == nullptr && cb != 0) return BigInteger::Failed();
  // cdwUsed must name a non-zero top word, so leading zero bytes go first; all-zero input ends
  // with cb = 0 and the value 0.
  while (cb != 0 && *pb == 0) {
    ++pb;
    --cb;
  }
  BigInteger x;
  if (!x.IsValid()) return x;
  const uint32_t cdw = cb / 4 + (cb % 4 != 0);
  BigMagnitude& mag = *x.pMagnitude;
  if (!mag.Reserve(cdw)) return BigInteger::Failed();
  // Word i holds bytes cb - 4i - 4 .. cb - 4i - 1, the first most significant.
  for (uint32_t i = 0; i < cdw; ++i) {
    uint32_t dw = 0;
    // With cb = 5, word 0 takes bytes 1 to 4; word 1 has nEnd = 1 and takes byte 0 alone.
    const uint32_t nEnd = cb - 4 * i;
    const uint32_t nStart = nEnd >= 4 ? nEnd - 4 : 0;
    for (uint32_t j = nStart; j < nEnd; ++j) dw = (dw << 8) | pb[j];
    mag.pdwWords[i] = dw;
  }
  mag.cdwUsed = cdw;  // the top word holds the first byte, which is not 0
  return x;
}

bool BigToBytes(const BigInteger& x, uint8_t* pb, uint32_t cb) {
  if (!x.IsValid()) return false;
  const uint32_t cbNeeded = x.pMagnitude->BitLength() / 8 + (x.pMagnitude->BitLength() % 8 != 0);
  if (cbNeeded > cb || (pb == nullptr && cb != 0)) return false;
  // j counts from the least significant byte. Past the top word GetWord reads 0, which supplies
  // the leading zeros.
  for (uint32_t j = 0; j < cb; ++j) {
    pb[cb - 1 - j] = uint8_t(x.pMagnitude->GetWord(j / 4) >> (8 * (j % 4)));
  }
  return true;
}
