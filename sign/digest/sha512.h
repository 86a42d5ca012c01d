// SHA-512 and SHA-384 (FIPS 180-4) in the shape of the MD5 code: the context
// is the object, with Init, Update and Final, and one-shot helpers. SHA-384
// is SHA-512 with other initial values and its digest cut to 48 bytes, so
// one context serves both: Init384 or Init512 chooses.
//
// The context holds the whole state and nothing else; Final leaves it all
// zero, so a context must be given an Init again before reuse. The length is
// counted in bytes modulo 2^64 (the padding writes it as 128 bits); messages
// that long do not occur here, so there is no failure path.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t SHA384_DIGEST_SIZE = 48;
constexpr uint32_t SHA512_DIGEST_SIZE = 64;
constexpr uint32_t SHA512_BLOCK_SIZE = 128;

struct Sha512Context {
  uint64_t qwState[8];                 // chaining values H0..H7
  uint64_t qwCount;                    // message length in bytes
  uint32_t cbDigest;                   // 48 after Init384, 64 after Init512
  uint8_t bBuffer[SHA512_BLOCK_SIZE];  // input not yet compressed: qwCount mod 128 bytes

  void Init384();
  void Init512();
  void Update(const uint8_t* pbInput, size_t cbInput);
  // Writes cbDigest bytes (H0.. as big-endian words) and then sets the whole
  // context to zero bytes.
  void Final(uint8_t* pbDigest);

  // The compression function over nBlocks consecutive 128-byte blocks.
  static void Transform(uint64_t qwState[8], const uint8_t* pbBlocks, size_t nBlocks);

  // SHA-384 and SHA-512 of the bytes in one call.
  static void DigestBuffer384(const uint8_t* pbInput, size_t cbInput,
                              uint8_t pbDigest[SHA384_DIGEST_SIZE]);
  static void DigestBuffer512(const uint8_t* pbInput, size_t cbInput,
                              uint8_t pbDigest[SHA512_DIGEST_SIZE]);
};
