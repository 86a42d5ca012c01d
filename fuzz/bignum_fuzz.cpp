// Splits the input into a, b and m (two-byte lengths up front, capped so a
// run stays quick) and an exponent byte, then checks:
//   BigFromBytes / BigToBytes round trip, exact length and one byte short;
//   the used count naming the top non-zero word;
//   a * b == b * a;  (a * b) mod m == ((a mod m) * (b mod m)) mod m;
//   quotient * m + remainder == a with remainder < m;
//   BigPowMod(a, e, m) against e - 1 multiplications, each reduced.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sign/bignum/big_integer.h"

namespace {

const size_t MAX_BYTES = 600;

void Check(bool bCondition) {
  if (!bCondition) __builtin_trap();
}

bool WellFormed(const BigInteger& x) {
  const BigMagnitude& mag = *x.pMagnitude;
  return mag.cdwUsed <= mag.cdwAlloc && (mag.cdwUsed == 0 || mag.pdwWords[mag.cdwUsed - 1] != 0);
}

bool Equal(const BigInteger& x, const BigInteger& y) {
  return x.IsValid() && y.IsValid() && x.pMagnitude->CompareMagnitude(*y.pMagnitude) == 0;
}

BigInteger RoundTrip(const uint8_t* pb, size_t cb) {
  BigInteger x = BigFromBytes(pb, uint32_t(cb));
  Check(x.IsValid() && WellFormed(x));
  std::vector<uint8_t> out(cb + 1, 0xEE);
  Check(BigToBytes(x, out.data(), uint32_t(cb)));
  Check(cb == 0 || memcmp(out.data(), pb, cb) == 0);
  Check(out[cb] == 0xEE);
  size_t cbMinimal = cb;
  while (cbMinimal != 0 && pb[cb - cbMinimal] == 0) --cbMinimal;
  Check(x.pMagnitude->BitLength() <= 8 * cbMinimal && x.pMagnitude->BitLength() + 8 > 8 * cbMinimal);
  if (cbMinimal != 0) Check(!BigToBytes(x, out.data(), uint32_t(cbMinimal - 1)));
  Check(BigToBytes(x, out.data(), uint32_t(cb + 1)) && out[0] == 0);
  return x;
}

size_t TakeLength(const uint8_t*& pb, size_t& cb) {
  if (cb < 2) return 0;
  size_t n = (size_t(pb[0]) << 8) | pb[1];
  pb += 2;
  cb -= 2;
  n %= cb + 1;
  return n < MAX_BYTES ? n : MAX_BYTES;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbData, size_t cbData) {
  const uint8_t* pb = pbData;
  size_t cb = cbData;
  const uint32_t nExponent = cb != 0 ? *pb : 0;
  if (cb != 0) {
    ++pb;
    --cb;
  }
  const size_t cbA = TakeLength(pb, cb);
  const BigInteger a = RoundTrip(pb, cbA);
  pb += cbA;
  cb -= cbA;
  const size_t cbB = TakeLength(pb, cb);
  const BigInteger b = RoundTrip(pb, cbB);
  pb += cbB;
  cb -= cbB;
  const BigInteger m = RoundTrip(pb, cb < MAX_BYTES ? cb : MAX_BYTES);

  const BigInteger ab = BigMultiply(a, b);
  Check(ab.IsValid() && WellFormed(ab) && Equal(ab, BigMultiply(b, a)));

  if (m.pMagnitude->cdwUsed == 0) {
    Check(!BigMod(a, m).IsValid());
    return 0;
  }
  const BigInteger abMod = BigMod(ab, m);
  Check(abMod.IsValid() && WellFormed(abMod) && abMod.pMagnitude->CompareMagnitude(*m.pMagnitude) < 0);
  Check(Equal(abMod, BigMod(BigMultiply(BigMod(a, m), BigMod(b, m)), m)));

  BigMagnitude quotient, remainder, back;
  Check(quotient.DivideWithRemainder(*a.pMagnitude, *m.pMagnitude, remainder));
  Check(remainder.CompareMagnitude(*m.pMagnitude) < 0);
  Check(back.MultiplyFull(quotient, *m.pMagnitude) && back.AddMagnitude(remainder));
  Check(back.CompareMagnitude(*a.pMagnitude) == 0);

  if (nExponent >= 2 && cbA <= 64 && cb <= 64) {
    BigInteger expected = BigMod(a, m);
    for (uint32_t i = 1; i < nExponent; ++i) expected = BigMod(BigMultiply(expected, a), m);
    Check(Equal(BigPowMod(a, BigInteger(nExponent), m), expected));
  }
  return 0;
}
