// Modular powers by Montgomery multiplication, for an odd modulus: the
// same value as square-and-multiply with a division after every product
// (BigPowMod), from the same 16-bit-partial-product multiplications, with
// no division inside the loop. A bit-at-a-time division costs about eight
// multiplications of the same size, and an RSA check is seventeen of each;
// a Montgomery step costs two and a half multiplications.
#pragma once

#include "sign/bignum/big_magnitude.h"

// result = s^e mod n for an odd n and e >= 2 (BitLength 2 or more), any s.
// False when memory cannot be had or n is even or e below 2; result is
// then unspecified. result must be none of s, e and n.
bool MontgomeryPowMod(const BigMagnitude& s, const BigMagnitude& e, const BigMagnitude& n,
                      BigMagnitude& result);
