// MD5 (RFC 1321) in the shape of its reference code: the context is the
// object, with Init, Update and Final, and two one-shot helpers.
//
// The context holds the whole state and nothing else, so callers may place
// it anywhere and compare it as bytes; Final leaves it all zero.
#pragma once

#include <cstdint>

struct Md5Context {
  uint32_t dwState[4];   // chaining values A, B, C, D
  uint32_t dwCount[2];   // message length in bits mod 2^64, low word first
  uint8_t bBuffer[64];   // input not yet compressed: (dwCount[0] / 8) mod 64 bytes

  void Init();
  void Update(const uint8_t* pbInput, uint32_t cbInput);
  // Writes the digest (A, B, C, D as little-endian words) and then sets the
  // whole context to zero bytes.
  void Final(uint8_t pbDigest[16]);

  // The compression function: one 64-byte block into the chaining values.
  static void Transform(uint32_t dwState[4], const uint8_t pbBlock[64]);

  // MD5 of the bytes repeated nRepeat times (none when nRepeat <= 0).
  static void DigestBuffer(const uint8_t* pbInput, uint32_t cbInput,
                           uint8_t pbDigest[16], int nRepeat);
  // MD5 of the byte 0x31 followed by the bytes repeated nRepeat times: the
  // digest of a DER element read as if its tag were SET OF, given the
  // element without its tag byte.
  static void DigestSetTagged(const uint8_t* pbInput, uint32_t cbInput,
                              uint8_t pbDigest[16], int nRepeat);
};

// The operations of Md5Context go by this name too.
using Md5Digest = Md5Context;
