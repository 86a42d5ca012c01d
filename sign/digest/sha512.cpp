/*
 * Computes SHA-384 and SHA-512 over input that arrives in pieces of any length. An Init loads one
 * of two starting states, Update feeds whole 128-byte blocks to Transform and keeps the remainder
 * in bBuffer, and Final pads that remainder, compresses it and writes the digest. The byte count
 * qwCount ties the calls together, since its value modulo 128 is also the fill level of bBuffer.
 * The round macros work on variables named a to h and w, which Transform declares.
 */
#include "sign/digest/sha512.h"

#include <cstring>

#include "sign/digest/byte_order.h"

namespace {

constexpr uint64_t K512[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
};

// The functions of the standard, as for SHA-256 but on 64-bit words with
// their own rotation amounts.
#define SHA512_CH(e, f, g) ((g) ^ ((e) & ((f) ^ (g))))
// Each result bit is the value held by at least two of the inputs: for bits 1, 0, 1 it is 0 | (1 &
// 1) = 1.
#define SHA512_MAJ(a, b, c) (((a) & (b)) | ((c) & ((a) | (b))))
#define SHA512_SIGMA0(a) (Rotr64(a, 28) ^ Rotr64(a, 34) ^ Rotr64(a, 39))
#define SHA512_SIGMA1(e) (Rotr64(e, 14) ^ Rotr64(e, 18) ^ Rotr64(e, 41))
// The two schedule functions end in a plain shift, not a rotation, so the low bits fall away
// there.
#define SHA512_LSIGMA0(x) (Rotr64(x, 1) ^ Rotr64(x, 8) ^ ((x) >> 7))
#define SHA512_LSIGMA1(x) (Rotr64(x, 19) ^ Rotr64(x, 61) ^ ((x) >> 6))

// The 80-word schedule is kept as a ring of 16 words: W[t] for t >= 16 is
// computed in place of W[t - 16], which it no longer needs.
#define SHA512_W0(t) w[t]
// The standard's offsets t-2, t-7 and t-15 become t+14, t+9 and t+1 modulo 16. For t = 16 this
// adds to w[0] terms from w[14], w[9] and w[1]. It changes the ring, so it must be evaluated
// exactly once for each t, in rising order.
#define SHA512_W(t)                                                           \
  (w[(t)&15] += SHA512_LSIGMA1(w[((t) + 14) & 15]) + w[((t) + 9) & 15] + \
                SHA512_LSIGMA0(w[((t) + 1) & 15]))

// One round leaves the new a in h and the new e in d; the next round names
// the eight values in rotated order, and eight rounds bring the names back.
#define SHA512_ROUND(a, b, c, d, e, f, g, h, t, x)                  \
  h += SHA512_SIGMA1(e) + SHA512_CH(e, f, g) + K512[t] + (x); \
  d += h;                                                           \
  h += SHA512_SIGMA0(a) + SHA512_MAJ(a, b, c)
// xw is the name of a macro, SHA512_W0 or SHA512_W, that supplies the message word. After round t
// + 0 the new a sits in h and the new e in d, which is why the next line passes h first and d
// fifth.
#define SHA512_EIGHT(t, xw)                                           \
  SHA512_ROUND(a, b, c, d, e, f, g, h, (t) + 0, xw((t) + 0)); \
  SHA512_ROUND(h, a, b, c, d, e, f, g, (t) + 1, xw((t) + 1)); \
  SHA512_ROUND(g, h, a, b, c, d, e, f, (t) + 2, xw((t) + 2)); \
  SHA512_ROUND(f, g, h, a, b, c, d, e, (t) + 3, xw((t) + 3)); \
  SHA512_ROUND(e, f, g, h, a, b, c, d, (t) + 4, xw((t) + 4)); \
  SHA512_ROUND(d, e, f, g, h, a, b, c, (t) + 5, xw((t) + 5)); \
  SHA512_ROUND(c, d, e, f, g, h, a, b, (t) + 6, xw((t) + 6)); \
  SHA512_ROUND(b, c, d, e, f, g, h, a, (t) + 7, xw((t) + 7))

// Different starting values keep a SHA-384 digest from being just the first 48 bytes of the
// SHA-512 digest of the same message.
constexpr uint64_t kInitial384[8] = {
    0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
    0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4,
};
constexpr uint64_t kInitial512[8] = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179,
};

}  // namespace

// With nBlocks zero the state stays as it was and pbBlocks is not read.
void Sha512Context::Transform(uint64_t qwState[8], const uint8_t* pbBlocks, size_t nBlocks) {
  uint64_t a = qwState[0], b = qwState[1], c = qwState[2], d = qwState[3];
  uint64_t e = qwState[4], f = qwState[5], g = qwState[6], h = qwState[7];
  for (; nBlocks != 0; --nBlocks, pbBlocks += SHA512_BLOCK_SIZE) {
    uint64_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = LoadBe64(pbBlocks + 8 * i);

    // The first 16 rounds use the loaded words unchanged; the ring update may only start at t =
    // 16, once all of them have been consumed.
    SHA512_EIGHT(0, SHA512_W0);
    SHA512_EIGHT(8, SHA512_W0);
    SHA512_EIGHT(16, SHA512_W);
    SHA512_EIGHT(24, SHA512_W);
    SHA512_EIGHT(32, SHA512_W);
    SHA512_EIGHT(40, SHA512_W);
    SHA512_EIGHT(48, SHA512_W);
    SHA512_EIGHT(56, SHA512_W);
    SHA512_EIGHT(64, SHA512_W);
    SHA512_EIGHT(72, SHA512_W);

    // Adding the state from before the block also reloads a to h, so the next block starts from
    // the new chaining values.
    a = qwState[0] += a;
    b = qwState[1] += b;
    c = qwState[2] += c;
    d = qwState[3] += d;
    e = qwState[4] += e;
    f = qwState[5] += f;
    g = qwState[6] += g;
    h = qwState[7] += h;
  }
}

void Sha512Context::Init384() {
  // bBuffer needs no clearing, because a zero qwCount marks all of it as unused.
  memcpy(qwState, kInitial384, sizeof(qwState));
  qwCount = 0;
  cbDigest = SHA384_DIGEST_SIZE;
}

void Sha512Context::Init512() {
  memcpy(qwState, kInitial512, sizeof(qwState));
  qwCount = 0;
  cbDigest = SHA512_DIGEST_SIZE;
}

void Sha512Context::Update(const uint8_t* pbInput, size_t cbInput) {
  // Must be taken before qwCount grows, as it tells where the earlier input ended.
  size_t nIndex = size_t(qwCount % SHA512_BLOCK_SIZE);
  qwCount += cbInput;
  if (nIndex != 0) {
    const size_t cbFree = SHA512_BLOCK_SIZE - nIndex;
    // An exact fill is compressed at once, so bBuffer never stays full between calls. With 100
    // bytes held and 300 given, 28 complete the block, 256 go straight through and 16 are kept,
    // matching 400 mod 128.
    if (cbInput < cbFree) {
      if (cbInput != 0) memcpy(bBuffer + nIndex, pbInput, cbInput);
      return;
    }
    memcpy(bBuffer + nIndex, pbInput, cbFree);
    Transform(qwState, bBuffer, 1);
    pbInput += cbFree;
    cbInput -= cbFree;
  }
  // Whole blocks straight from the input, the rest into the buffer.
  const size_t nBlocks = cbInput / SHA512_BLOCK_SIZE;
  if (nBlocks != 0) {
    Transform(qwState, pbInput, nBlocks);
    pbInput += nBlocks * SHA512_BLOCK_SIZE;
    cbInput -= nBlocks * SHA512_BLOCK_SIZE;
  }
  if (cbInput != 0) memcpy(bBuffer, pbInput, cbInput);
}

void Sha512Context::Final(uint8_t* pbDigest) {
  // 0x80, zeros up to 112 mod 128, then the length in bits as 16 big-endian
  // bytes: a second block when fewer than 17 bytes are free in this one.
  const size_t nIndex = size_t(qwCount % SHA512_BLOCK_SIZE);
  // nIndex is at most 127, so there is always room for this byte.
  bBuffer[nIndex] = 0x80;
  // At nIndex 111 the marker takes the last byte before the length and no zeros are needed; at 112
  // it would overlap the length, so this block is closed with 15 zeros and another follows.
  if (nIndex >= 112) {
    memset(bBuffer + nIndex + 1, 0, SHA512_BLOCK_SIZE - 1 - nIndex);
    Transform(qwState, bBuffer, 1);
    memset(bBuffer, 0, 112);
  } else {
    memset(bBuffer + nIndex + 1, 0, 111 - nIndex);
  }
  // Bytes times 8 can need 67 bits: the upper word receives the three bits that the shift by 3
  // below pushes out.
  StoreBe64(bBuffer + 112, qwCount >> 61);
  StoreBe64(bBuffer + 120, qwCount << 3);
  Transform(qwState, bBuffer, 1);
  // All eight words go through a local buffer because the caller's may hold only 48 bytes.
  uint8_t full[SHA512_DIGEST_SIZE];
  for (int i = 0; i < 8; ++i) StoreBe64(full + 8 * i, qwState[i]);
  memcpy(pbDigest, full, cbDigest == SHA384_DIGEST_SIZE ? SHA384_DIGEST_SIZE : SHA512_DIGEST_SIZE);
  // Comes last, since the digest and its size are read from the context above.
  memset(static_cast<void*>(this), 0, sizeof(*this));
}

void Sha512Context::DigestBuffer384(const uint8_t* pbInput, size_t cbInput,
                                    uint8_t pbDigest[SHA384_DIGEST_SIZE]) {
  Sha512Context context;
  context.Init384();
  context.Update(pbInput, cbInput);
  context.Final(pbDigest);
}

void Sha512Context::DigestBuffer512(const uint8_t* pbInput, size_t cbInput,
                                    uint8_t pbDigest[SHA512_DIGEST_SIZE]) {
  Sha512Context context;
  context.Init512();
  context.Update(pbInput, cbInput);
  context.Final(pbDigest);
}
