#include "sign/digest/sha256.h"

#include <cstring>

#include "sign/digest/byte_order.h"
#include "sign/digest/sha256_rounds.h"

namespace {

// The functions of the standard. Ch picks f or g by the bits of e; Maj is
// written so that each operand is read once.
#define SHA256_CH(e, f, g) ((g) ^ ((e) & ((f) ^ (g))))
#define SHA256_MAJ(a, b, c) (((a) & (b)) | ((c) & ((a) | (b))))
#define SHA256_SIGMA0(a) (Rotr32(a, 2) ^ Rotr32(a, 13) ^ Rotr32(a, 22))
#define SHA256_SIGMA1(e) (Rotr32(e, 6) ^ Rotr32(e, 11) ^ Rotr32(e, 25))
#define SHA256_LSIGMA0(x) (Rotr32(x, 7) ^ Rotr32(x, 18) ^ ((x) >> 3))
#define SHA256_LSIGMA1(x) (Rotr32(x, 17) ^ Rotr32(x, 19) ^ ((x) >> 10))

// The 64-word schedule is kept as a ring of 16 words: W[t] for t >= 16 is
// computed in place of W[t - 16], which it no longer needs.
#define SHA256_W0(t) w[t]
#define SHA256_W(t)                                                           \
  (w[(t)&15] += SHA256_LSIGMA1(w[((t) + 14) & 15]) + w[((t) + 9) & 15] + \
                SHA256_LSIGMA0(w[((t) + 1) & 15]))

// One round leaves the new a in h and the new e in d; instead of moving
// the eight values, the next round names them in rotated order, and eight
// rounds bring the names back to the start.
#define SHA256_ROUND(a, b, c, d, e, f, g, h, t, x)                                \
  h += SHA256_SIGMA1(e) + SHA256_CH(e, f, g) + SHA256_ROUND_CONSTANTS[t] + (x); \
  d += h;                                                                         \
  h += SHA256_SIGMA0(a) + SHA256_MAJ(a, b, c)
#define SHA256_EIGHT(t, xw)                                           \
  SHA256_ROUND(a, b, c, d, e, f, g, h, (t) + 0, xw((t) + 0)); \
  SHA256_ROUND(h, a, b, c, d, e, f, g, (t) + 1, xw((t) + 1)); \
  SHA256_ROUND(g, h, a, b, c, d, e, f, (t) + 2, xw((t) + 2)); \
  SHA256_ROUND(f, g, h, a, b, c, d, e, (t) + 3, xw((t) + 3)); \
  SHA256_ROUND(e, f, g, h, a, b, c, d, (t) + 4, xw((t) + 4)); \
  SHA256_ROUND(d, e, f, g, h, a, b, c, (t) + 5, xw((t) + 5)); \
  SHA256_ROUND(c, d, e, f, g, h, a, b, (t) + 6, xw((t) + 6)); \
  SHA256_ROUND(b, c, d, e, f, g, h, a, (t) + 7, xw((t) + 7))

}  // namespace

void Sha256TransformPortable(uint32_t dwState[8], const uint8_t* pbBlocks, size_t nBlocks) {
  uint32_t a = dwState[0], b = dwState[1], c = dwState[2], d = dwState[3];
  uint32_t e = dwState[4], f = dwState[5], g = dwState[6], h = dwState[7];
  for (; nBlocks != 0; --nBlocks, pbBlocks += SHA256_BLOCK_SIZE) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = LoadBe32(pbBlocks + 4 * i);

    SHA256_EIGHT(0, SHA256_W0);
    SHA256_EIGHT(8, SHA256_W0);
    SHA256_EIGHT(16, SHA256_W);
    SHA256_EIGHT(24, SHA256_W);
    SHA256_EIGHT(32, SHA256_W);
    SHA256_EIGHT(40, SHA256_W);
    SHA256_EIGHT(48, SHA256_W);
    SHA256_EIGHT(56, SHA256_W);

    a = dwState[0] += a;
    b = dwState[1] += b;
    c = dwState[2] += c;
    d = dwState[3] += d;
    e = dwState[4] += e;
    f = dwState[5] += f;
    g = dwState[6] += g;
    h = dwState[7] += h;
  }
}

void Sha256Context::Transform(uint32_t dwState[8], const uint8_t* pbBlocks, size_t nBlocks) {
  static const bool s_bShaInstructions = Sha256HasShaInstructions();
  if (s_bShaInstructions) {
    Sha256TransformShaInstructions(dwState, pbBlocks, nBlocks);
  } else {
    Sha256TransformPortable(dwState, pbBlocks, nBlocks);
  }
}

void Sha256Context::Init() {
  static constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  memcpy(dwState, kInitial, sizeof(dwState));
  qwCount = 0;
}

void Sha256Context::Update(const uint8_t* pbInput, size_t cbInput) {
  size_t nIndex = size_t(qwCount % SHA256_BLOCK_SIZE);
  qwCount += cbInput;
  if (nIndex != 0) {
    const size_t cbFree = SHA256_BLOCK_SIZE - nIndex;
    if (cbInput < cbFree) {
      if (cbInput != 0) memcpy(bBuffer + nIndex, pbInput, cbInput);
      return;
    }
    memcpy(bBuffer + nIndex, pbInput, cbFree);
    Transform(dwState, bBuffer, 1);
    pbInput += cbFree;
    cbInput -= cbFree;
  }
  // Whole blocks straight from the input, the rest into the buffer.
  const size_t nBlocks = cbInput / SHA256_BLOCK_SIZE;
  if (nBlocks != 0) {
    Transform(dwState, pbInput, nBlocks);
    pbInput += nBlocks * SHA256_BLOCK_SIZE;
    cbInput -= nBlocks * SHA256_BLOCK_SIZE;
  }
  if (cbInput != 0) memcpy(bBuffer, pbInput, cbInput);
}

void Sha256Context::Final(uint8_t pbDigest[SHA256_DIGEST_SIZE]) {
  // 0x80, zeros up to 56 mod 64, then the length in bits as 8 big-endian
  // bytes: a second block when fewer than 9 bytes are free in this one.
  const size_t nIndex = size_t(qwCount % SHA256_BLOCK_SIZE);
  bBuffer[nIndex] = 0x80;
  if (nIndex >= 56) {
    memset(bBuffer + nIndex + 1, 0, SHA256_BLOCK_SIZE - 1 - nIndex);
    Transform(dwState, bBuffer, 1);
    memset(bBuffer, 0, 56);
  } else {
    memset(bBuffer + nIndex + 1, 0, 55 - nIndex);
  }
  StoreBe64(bBuffer + 56, qwCount << 3);
  Transform(dwState, bBuffer, 1);
  for (int i = 0; i < 8; ++i) StoreBe32(pbDigest + 4 * i, dwState[i]);
  memset(static_cast<void*>(this), 0, sizeof(*this));
}

void Sha256Context::DigestBuffer(const uint8_t* pbInput, size_t cbInput,
                                 uint8_t pbDigest[SHA256_DIGEST_SIZE]) {
  Sha256Context context;
  context.Init();
  context.Update(pbInput, cbInput);
  context.Final(pbDigest);
}
