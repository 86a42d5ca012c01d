/*
 * Computes MD5 over input that arrives in pieces. Update compresses whole blocks straight from the
 * caller's memory and holds the remainder in bBuffer; Final pads by calling Update itself, then
 * writes the digest. The number of held bytes is not stored but derived from the bit count, so
 * dwCount and bBuffer must stay in step. Init has to come before the first Update, and again after
 * Final, which zeros the context.
 */
#include "sign/digest/md5.h"

#include <cstring>

#include "sign/digest/byte_order.h"

namespace {

// The four rounds, written out so that every constant and shift is an
// immediate. G is computed as (b & d) + (c & ~d): the two terms never share
// a bit, and the sum lets the additions start before the mask is ready.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// One step replaces a alone. The calls rotate the argument names instead of moving values, so
// after four steps each variable is back in its first role.
#define MD5_STEP_F(a, b, c, d, x, s, k) a = b + Rotl32(a + MD5_F(b, c, d) + (x) + (k), s)
#define MD5_STEP_G(a, b, c, d, x, s, k) \
  a = b + Rotl32(a + ((b) & (d)) + ((c) & ~(d)) + (x) + (k), s)
#define MD5_STEP_H(a, b, c, d, x, s, k) a = b + Rotl32(a + MD5_H(b, c, d) + (x) + (k), s)
#define MD5_STEP_I(a, b, c, d, x, s, k) a = b + Rotl32(a + MD5_I(b, c, d) + (x) + (k), s)

// Compresses nBlocks consecutive 64-byte blocks.
void TransformBlocks(uint32_t dwState[4], const uint8_t* pb, size_t nBlocks) {
  uint32_t a = dwState[0], b = dwState[1], c = dwState[2], d = dwState[3];
  for (; nBlocks != 0; --nBlocks, pb += 64) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = Load32(pb + 4 * i);
    // Kept because the steps overwrite all four values, and a block's result is their sum with the
    // values it started from.
    const uint32_t aa = a, bb = b, cc = c, dd = d;

    MD5_STEP_F(a, b, c, d, x[0], 7, 0xd76aa478);
    MD5_STEP_F(d, a, b, c, x[1], 12, 0xe8c7b756);
    MD5_STEP_F(c, d, a, b, x[2], 17, 0x242070db);
    MD5_STEP_F(b, c, d, a, x[3], 22, 0xc1bdceee);
    MD5_STEP_F(a, b, c, d, x[4], 7, 0xf57c0faf);
    MD5_STEP_F(d, a, b, c, x[5], 12, 0x4787c62a);
    MD5_STEP_F(c, d, a, b, x[6], 17, 0xa8304613);
    MD5_STEP_F(b, c, d, a, x[7], 22, 0xfd469501);
    MD5_STEP_F(a, b, c, d, x[8], 7, 0x698098d8);
    MD5_STEP_F(d, a, b, c, x[9], 12, 0x8b44f7af);
    MD5_STEP_F(c, d, a, b, x[10], 17, 0xffff5bb1);
    MD5_STEP_F(b, c, d, a, x[11], 22, 0x895cd7be);
    MD5_STEP_F(a, b, c, d, x[12], 7, 0x6b901122);
    MD5_STEP_F(d, a, b, c, x[13], 12, 0xfd987193);
    MD5_STEP_F(c, d, a, b, x[14], 17, 0xa679438e);
    MD5_STEP_F(b, c, d, a, x[15], 22, 0x49b40821);

    // This round takes the message words five apart modulo 16, starting at 1; the third takes them
    // three apart from 5, and the fourth seven apart from 0.
    MD5_STEP_G(a, b, c, d, x[1], 5, 0xf61e2562);
    MD5_STEP_G(d, a, b, c, x[6], 9, 0xc040b340);
    MD5_STEP_G(c, d, a, b, x[11], 14, 0x265e5a51);
    MD5_STEP_G(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    MD5_STEP_G(a, b, c, d, x[5], 5, 0xd62f105d);
    MD5_STEP_G(d, a, b, c, x[10], 9, 0x02441453);
    MD5_STEP_G(c, d, a, b, x[15], 14, 0xd8a1e681);
    MD5_STEP_G(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    MD5_STEP_G(a, b, c, d, x[9], 5, 0x21e1cde6);
    MD5_STEP_G(d, a, b, c, x[14], 9, 0xc33707d6);
    MD5_STEP_G(c, d, a, b, x[3], 14, 0xf4d50d87);
    MD5_STEP_G(b, c, d, a, x[8], 20, 0x455a14ed);
    MD5_STEP_G(a, b, c, d, x[13], 5, 0xa9e3e905);
    MD5_STEP_G(d, a, b, c, x[2], 9, 0xfcefa3f8);
    MD5_STEP_G(c, d, a, b, x[7], 14, 0x676f02d9);
    MD5_STEP_G(b, c, d, a, x[12], 20, 0x8d2a4c8a);

    MD5_STEP_H(a, b, c, d, x[5], 4, 0xfffa3942);
    MD5_STEP_H(d, a, b, c, x[8], 11, 0x8771f681);
    MD5_STEP_H(c, d, a, b, x[11], 16, 0x6d9d6122);
    MD5_STEP_H(b, c, d, a, x[14], 23, 0xfde5380c);
    MD5_STEP_H(a, b, c, d, x[1], 4, 0xa4beea44);
    MD5_STEP_H(d, a, b, c, x[4], 11, 0x4bdecfa9);
    MD5_STEP_H(c, d, a, b, x[7], 16, 0xf6bb4b60);
    MD5_STEP_H(b, c, d, a, x[10], 23, 0xbebfbc70);
    MD5_STEP_H(a, b, c, d, x[13], 4, 0x289b7ec6);
    MD5_STEP_H(d, a, b, c, x[0], 11, 0xeaa127fa);
    MD5_STEP_H(c, d, a, b, x[3], 16, 0xd4ef3085);
    MD5_STEP_H(b, c, d, a, x[6], 23, 0x04881d05);
    MD5_STEP_H(a, b, c, d, x[9], 4, 0xd9d4d039);
    MD5_STEP_H(d, a, b, c, x[12], 11, 0xe6db99e5);
    MD5_STEP_H(c, d, a, b, x[15], 16, 0x1fa27cf8);
    MD5_STEP_H(b, c, d, a, x[2], 23, 0xc4ac5665);

    MD5_STEP_I(a, b, c, d, x[0], 6, 0xf4292244);
    MD5_STEP_I(d, a, b, c, x[7], 10, 0x432aff97);
    MD5_STEP_I(c, d, a, b, x[14], 15, 0xab9423a7);
    MD5_STEP_I(b, c, d, a, x[5], 21, 0xfc93a039);
    MD5_STEP_I(a, b, c, d, x[12], 6, 0x655b59c3);
    MD5_STEP_I(d, a, b, c, x[3], 10, 0x8f0ccc92);
    MD5_STEP_I(c, d, a, b, x[10], 15, 0xffeff47d);
    MD5_STEP_I(b, c, d, a, x[1], 21, 0x85845dd1);
    MD5_STEP_I(a, b, c, d, x[8], 6, 0x6fa87e4f);
    MD5_STEP_I(d, a, b, c, x[15], 10, 0xfe2ce6e0);
    MD5_STEP_I(c, d, a, b, x[6], 15, 0xa3014314);
    MD5_STEP_I(b, c, d, a, x[13], 21, 0x4e0811a1);
    MD5_STEP_I(a, b, c, d, x[4], 6, 0xf7537e82);
    MD5_STEP_I(d, a, b, c, x[11], 10, 0xbd3af235);
    MD5_STEP_I(c, d, a, b, x[2], 15, 0x2ad7d2bb);
    MD5_STEP_I(b, c, d, a, x[9], 21, 0xeb86d391);

    a += aa;
    b += bb;
    c += cc;
    d += dd;
  }
  dwState[0] = a;
  dwState[1] = b;
  dwState[2] = c;
  dwState[3] = d;
}

}  // namespace

void Md5Context::Init() {
  dwCount[0] = dwCount[1] = 0;
  dwState[0] = 0x67452301;
  dwState[1] = 0xefcdab89;
  dwState[2] = 0x98badcfe;
  dwState[3] = 0x10325476;
}

void Md5Context::Transform(uint32_t dwChain[4], const uint8_t pbBlock[64]) {
  TransformBlocks(dwChain, pbBlock, 1);
}

void Md5Context::Update(const uint8_t* pbInput, uint32_t cbInput) {
  if (cbInput == 0) return;
  // Bytes already waiting, read before the count grows: a count of 600 bits is 75 bytes, which
  // leaves 11 in bBuffer.
  uint32_t cbHeld = (dwCount[0] >> 3) & 0x3f;

  const uint32_t dwBits = cbInput << 3;
  dwCount[0] += dwBits;
  // A sum smaller than its addend means the low word wrapped.
  if (dwCount[0] < dwBits) ++dwCount[1];
  // The three bits that the shift by 3 pushed out belong in the high word: 0x20000000 bytes are
  // 2^32 bits, so dwBits is 0 and the high word gains 1.
  dwCount[1] += cbInput >> 29;

  if (cbHeld != 0) {
    const uint32_t cbFree = 64 - cbHeld;
    if (cbInput < cbFree) {
      memcpy(bBuffer + cbHeld, pbInput, cbInput);
      return;
    }
    memcpy(bBuffer + cbHeld, pbInput, cbFree);
    TransformBlocks(dwState, bBuffer, 1);
    pbInput += cbFree;
    cbInput -= cbFree;
  }
  const uint32_t nBlocks = cbInput / 64;
  if (nBlocks != 0) {
    TransformBlocks(dwState, pbInput, nBlocks);
    pbInput += size_t(nBlocks) * 64;
    cbInput -= nBlocks * 64;
  }
  // At most 63 bytes are left and nothing is held any more, so they go to the front of bBuffer.
  if (cbInput != 0) memcpy(bBuffer, pbInput, cbInput);
}

void Md5Context::Final(uint8_t pbDigest[16]) {
  static const uint8_t kPadding[64] = {0x80};
  uint8_t bBits[8];
  // The length has to be saved before padding, since Update counts the padding bytes too.
  StoreLe32(bBits, dwCount[0]);
  StoreLe32(bBits + 4, dwCount[1]);

  const uint32_t cbHeld = (dwCount[0] >> 3) & 0x3f;
  // Pads to 56 bytes modulo 64, leaving room for the eight length bytes: with 11 held it adds 45,
  // with 60 held it adds 60 and runs into another block. The result is at least 1, so the 0x80
  // byte always goes in.
  Update(kPadding, cbHeld < 56 ? 56 - cbHeld : 120 - cbHeld);
  // Fills the last block exactly, so Update compresses it and dwState becomes the digest.
  Update(bBits, 8);

  for (int i = 0; i < 4; ++i) StoreLe32(pbDigest + 4 * i, dwState[i]);
  memset(this, 0, sizeof(*this));
}

void Md5Context::DigestBuffer(const uint8_t* pbInput, uint32_t cbInput,
                              uint8_t pbDigest[16], int nRepeat) {
  Md5Context context;
  context.Init();
  for (int i = 0; i < nRepeat; ++i) context.Update(pbInput, cbInput);
  context.Final(pbDigest);
}

void Md5Context::DigestSetTagged(const uint8_t* pbInput, uint32_t cbInput,
                                 uint8_t pbDigest[16], int nRepeat) {
  static const uint8_t kSetTag = 0x31;
  Md5Context context;
  context.Init();
  // Fed as a piece of its own, so the input need not be copied behind the tag byte.
  context.Update(&kSetTag, 1);
  for (int i = 0; i < nRepeat; ++i) context.Update(pbInput, cbInput);
  context.Final(pbDigest);
}
