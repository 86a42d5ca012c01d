// Montgomery exponentiation (Montgomery 1985; HAC 14.36 and 14.94) over
// whole magnitudes. With W the modulus's words and R = 2^(32 W):
//   n' = -n^-1 mod R, by Newton's iteration x <- x (2 - n x), each step
//   doubling the low bits that are right;
//   REDC(T) = (T + ((T mod R) n' mod R) n) / R, which is T / R mod n, below
//   2n, for any T below n R;
//   the base enters as s R mod n (one division), every product is reduced
//   by REDC, and a last REDC takes the result out of that form.
#include "sign/bignum/big_montgomery.h"

namespace {

// The scratch of one exponentiation; every magnitude is wiped when it goes.
struct Montgomery {
  const BigMagnitude& n;
  uint32_t cdw;  // W
  BigMagnitude nPrime, low, m, sum;

  explicit Montgomery(const BigMagnitude& modulus) : n(modulus), cdw(modulus.cdwUsed) {}

  // n' from x = 1, right in its lowest bit for an odd n.
  bool MakeInverse() {
    BigMagnitude x, t, u;
    if (!x.SetSmall(1)) return false;
    for (uint32_t nRight = 1; nRight < 32 * cdw; nRight *= 2) {
      const uint32_t cdwStep = (2 * nRight + 31) / 32 < cdw ? (2 * nRight + 31) / 32 : cdw;
      // u = 2 - n x mod 2^(32 cdwStep): the negation plus two.
      if (!t.MultiplyTruncated(n, x, 32 * cdwStep) || !u.NegateLowWords(t, cdwStep) ||
          !t.SetSmall(2) || !u.AddMagnitude(t) || !t.MultiplyTruncated(x, u, 32 * cdwStep) ||
          !x.CopyFrom(t))
        return false;
    }
    return nPrime.NegateLowWords(x, cdw);
  }

  // value = REDC(t), t below n R and not value.
  bool Reduce(const BigMagnitude& t, BigMagnitude& value) {
    if (!low.CopyLowWords(t, cdw) || !m.MultiplyTruncated(low, nPrime, 32 * cdw) ||
        !sum.MultiplyFull(m, n) || !sum.AddMagnitude(t))
      return false;
    sum.ShiftRightWords(cdw);
    if (sum.CompareMagnitude(n) >= 0) sum.SubtractMagnitude(n);
    return value.CopyFrom(sum);
  }
};

}  // namespace

bool MontgomeryPowMod(const BigMagnitude& s, const BigMagnitude& e, const BigMagnitude& n,
                      BigMagnitude& result) {
  const uint32_t nBits = e.BitLength();
  if ((n.GetWord(0) & 1) == 0 || nBits < 2) return false;
  if (&result == &s || &result == &e || &result == &n) return false;
  Montgomery mont(n);
  BigMagnitude base, product, quotient;
  // base = s R mod n.
  if (!mont.MakeInverse() || !product.ShiftLeftWords(s, mont.cdw) ||
      !quotient.DivideWithRemainder(product, n, base) || !result.CopyFrom(base))
    return false;
  for (uint32_t i = nBits - 1; i-- > 0;) {
    if (!product.MultiplyFull(result, result) || !mont.Reduce(product, result)) return false;
    if (e.TestBit(i) &&
        (!product.MultiplyFull(result, base) || !mont.Reduce(product, result)))
      return false;
  }
  // Out of the form: REDC(result R) would be result; REDC(result) is s^e.
  return product.CopyFrom(result) && mont.Reduce(product, result);
}
