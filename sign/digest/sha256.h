// SHA-256 (FIPS 180-4) in the shape of the MD5 code: the context is the
// object, with Init, Update and Final, and a one-shot helper.
//
// The context holds the whole state and nothing else; Final leaves it all
// zero, so a context must be given Init again before reuse. The length is
// counted modulo 2^64 bits, as the standard's padding writes it; messages
// that long do not occur here, so there is no failure path.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t SHA256_DIGEST_SIZE = 32;
constexpr uint32_t SHA256_BLOCK_SIZE = 64;

struct Sha256Context {
  uint32_t dwState[8];                 // chaining values H0..H7
  uint64_t qwCount;                    // message length in bytes
  uint8_t bBuffer[SHA256_BLOCK_SIZE];  // input not yet compressed: qwCount mod 64 bytes

  void Init();
  void Update(const uint8_t* pbInput, size_t cbInput);
  // Writes the digest (H0..H7 as big-endian words) and then sets the whole
  // context to zero bytes.
  void Final(uint8_t pbDigest[SHA256_DIGEST_SIZE]);

  // The compression function over nBlocks consecutive 64-byte blocks: with
  // the processor's SHA instructions where it has them (sha256_rounds.h).
  static void Transform(uint32_t dwState[8], const uint8_t* pbBlocks, size_t nBlocks);

  // SHA-256 of the bytes in one call.
  static void DigestBuffer(const uint8_t* pbInput, size_t cbInput,
                           uint8_t pbDigest[SHA256_DIGEST_SIZE]);
};
