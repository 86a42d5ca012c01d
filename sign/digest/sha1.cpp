/*
 * Computes SHA-1 over a Sha1Context that the caller owns. Reset prepares the context, Input
 * compresses whole blocks directly from the caller's bytes and keeps the rest in bBlock, and
 * Result pads once and writes the digest. Errors stick: once nCorrupted is set, further input and
 * results are refused until Reset clears it.
 */
#include "sign/digest/sha1.h"

#include <cstring>

#include "sign/digest/byte_order.h"

namespace {

// The 80-word schedule is kept as a ring of 16 words: W[t] for t >= 16 is
// computed in place of W[t - 16], which it no longer needs.
#define SHA1_W(t) (w[(t)&15] = Rotl32(w[((t) + 13) & 15] ^ w[((t) + 8) & 15] ^ \
                                    w[((t) + 2) & 15] ^ w[(t)&15], 1))
#define SHA1_F1(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define SHA1_F2(b, c, d) ((b) ^ (c) ^ (d))
#define SHA1_F3(b, c, d) (((b) & (c)) | ((d) & ((b) | (c))))
// Changes only e and b. The new e acts as a in the next round, so callers shift the argument names
// by one place instead of moving five values.
#define SHA1_ROUND(a, b, c, d, e, f, k, x) \
  e += Rotl32(a, 5) + f(b, c, d) + (k) + (x); \
  b = Rotl32(b, 30)
// Five rounds rotate the roles of the working values back to the start.
#define SHA1_FIVE(t, f, k, xw)                       \
  SHA1_ROUND(a, b, c, d, e, f, k, xw((t) + 0));      \
  SHA1_ROUND(e, a, b, c, d, f, k, xw((t) + 1));      \
  SHA1_ROUND(d, e, a, b, c, f, k, xw((t) + 2));      \
  SHA1_ROUND(c, d, e, a, b, f, k, xw((t) + 3));      \
  SHA1_ROUND(b, c, d, e, a, f, k, xw((t) + 4))
// Has the same shape as SHA1_W, so SHA1_FIVE can take either as xw; it serves the rounds whose
// words were loaded from the block.
#define SHA1_W0(t) w[t]

const uint32_t K1 = 0x5a827999, K2 = 0x6ed9eba1, K3 = 0x8f1bbcdc, K4 = 0xca62c1d6;

// Compresses nBlocks consecutive 64-byte blocks.
void ProcessBlocks(uint32_t dwHash[5], const uint8_t* pb, size_t nBlocks) {
  uint32_t a = dwHash[0], b = dwHash[1], c = dwHash[2], d = dwHash[3], e = dwHash[4];
  for (; nBlocks != 0; --nBlocks, pb += 64) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = LoadBe32(pb + 4 * i);
    const uint32_t aa = a, bb = b, cc = c, dd = d, ee = e;

    SHA1_FIVE(0, SHA1_F1, K1, SHA1_W0);
    SHA1_FIVE(5, SHA1_F1, K1, SHA1_W0);
    SHA1_FIVE(10, SHA1_F1, K1, SHA1_W0);
    // Word 15 is the last one loaded, so this group of five is written out: its other four rounds
    // already need SHA1_W.
    SHA1_ROUND(a, b, c, d, e, SHA1_F1, K1, w[15]);
    SHA1_ROUND(e, a, b, c, d, SHA1_F1, K1, SHA1_W(16));
    SHA1_ROUND(d, e, a, b, c, SHA1_F1, K1, SHA1_W(17));
    SHA1_ROUND(c, d, e, a, b, SHA1_F1, K1, SHA1_W(18));
    SHA1_ROUND(b, c, d, e, a, SHA1_F1, K1, SHA1_W(19));

    // Each SHA1_W overwrites a slot of the ring, so every t must be expanded exactly once and in
    // rising order; SHA1_ROUND therefore has to mention x only once.
    SHA1_FIVE(20, SHA1_F2, K2, SHA1_W);
    SHA1_FIVE(25, SHA1_F2, K2, SHA1_W);
    SHA1_FIVE(30, SHA1_F2, K2, SHA1_W);
    SHA1_FIVE(35, SHA1_F2, K2, SHA1_W);

    SHA1_FIVE(40, SHA1_F3, K3, SHA1_W);
    SHA1_FIVE(45, SHA1_F3, K3, SHA1_W);
    SHA1_FIVE(50, SHA1_F3, K3, SHA1_W);
    SHA1_FIVE(55, SHA1_F3, K3, SHA1_W);

    SHA1_FIVE(60, SHA1_F2, K4, SHA1_W);
    SHA1_FIVE(65, SHA1_F2, K4, SHA1_W);
    SHA1_FIVE(70, SHA1_F2, K4, SHA1_W);
    SHA1_FIVE(75, SHA1_F2, K4, SHA1_W);

    a += aa;
    b += bb;
    c += cc;
    d += dd;
    e += ee;
  }
  dwHash[0] = a;
  dwHash[1] = b;
  dwHash[2] = c;
  dwHash[3] = d;
  dwHash[4] = e;
}

void ProcessBlock(Sha1Context* pContext) {
  ProcessBlocks(pContext->dwHash, pContext->bBlock, 1);
  pContext->wBlockIndex = 0;
}

// Byte at a time, as the reference code does it; used only when the length
// would overflow within this input, so the overflow stops at the same byte.
void InputBytewise(Sha1Context* pContext, const uint8_t* pbInput, uint32_t cbInput) {
  while (cbInput-- != 0 && pContext->nCorrupted == 0) {
    pContext->bBlock[pContext->wBlockIndex++] = *pbInput++;
    pContext->dwLengthLow += 8;
    // The count starts at 0 and moves in steps of 8, so it lands exactly on 0 when it wraps.
    if (pContext->dwLengthLow == 0) {
      ++pContext->dwLengthHigh;
      if (pContext->dwLengthHigh == 0) pContext->nCorrupted = SHA1_NULL;
    }
    if (pContext->wBlockIndex == 64) ProcessBlock(pContext);
  }
}

void PadMessage(Sha1Context* pContext) {
  const int nIndex = pContext->wBlockIndex;
  pContext->bBlock[nIndex] = 0x80;
  // The length needs bytes 56 to 63. With 60 bytes held, 0x80 goes to byte 60, bytes 61 to 63 are
  // zeroed, and the length moves to a second block; with 10 held, bytes 11 to 55 are zeroed and
  // one block is enough.
  if (nIndex > 55) {
    memset(pContext->bBlock + nIndex + 1, 0, 63 - nIndex);
    ProcessBlock(pContext);
    // ProcessBlock leaves the old bytes in bBlock, so the second block must be cleared up to the
    // length field.
    memset(pContext->bBlock, 0, 56);
  } else {
    memset(pContext->bBlock + nIndex + 1, 0, 55 - nIndex);
  }
  StoreBe32(pContext->bBlock + 56, pContext->dwLengthHigh);
  StoreBe32(pContext->bBlock + 60, pContext->dwLengthLow);
  ProcessBlock(pContext);
}

}  // namespace

CDigestBase::~CDigestBase() = default;
Sha1Digest::~Sha1Digest() = default;

void Sha1Digest::Reset(Sha1Context* pContext) {
  pContext->dwLengthLow = 0;
  pContext->dwLengthHigh = 0;
  pContext->wBlockIndex = 0;
  pContext->dwHash[0] = 0x67452301;
  pContext->dwHash[1] = 0xefcdab89;
  pContext->dwHash[2] = 0x98badcfe;
  pContext->dwHash[3] = 0x10325476;
  pContext->dwHash[4] = 0xc3d2e1f0;
  pContext->bComputed = 0;
  pContext->nCorrupted = 0;
}

int Sha1Digest::Input(Sha1Context* pContext, const uint8_t* pbInput, uint32_t cbInput) {
  if (cbInput == 0 || pContext == nullptr || pbInput == nullptr) return SHA1_NULL;
  // After Result, dwHash already includes the padding, so no more input can be added; the attempt
  // also marks the context, and a later Result fails.
  if (pContext->bComputed) {
    pContext->nCorrupted = SHA1_STATE_ERROR;
    return SHA1_STATE_ERROR;
  }
  if (pContext->nCorrupted != 0) return pContext->nCorrupted;

  // A length that wraps within this input takes the byte-wise road, which
  // marks the overflow at the byte where it happens.
  const uint64_t qwBits =
      (uint64_t(pContext->dwLengthHigh) << 32) | pContext->dwLengthLow;
  const uint64_t qwAdd = uint64_t(cbInput) << 3;
  if (qwBits + qwAdd < qwBits) {
    InputBytewise(pContext, pbInput, cbInput);
    return SHA1_OK;
  }
  pContext->dwLengthLow = uint32_t(qwBits + qwAdd);
  pContext->dwLengthHigh = uint32_t((qwBits + qwAdd) >> 32);

  uint32_t nIndex = uint32_t(pContext->wBlockIndex);
  if (nIndex != 0) {
    const uint32_t cbFree = 64 - nIndex;
    if (cbInput < cbFree) {
      memcpy(pContext->bBlock + nIndex, pbInput, cbInput);
      pContext->wBlockIndex = int16_t(nIndex + cbInput);
      return SHA1_OK;
    }
    memcpy(pContext->bBlock + nIndex, pbInput, cbFree);
    ProcessBlock(pContext);
    pbInput += cbFree;
    cbInput -= cbFree;
  }
  // Nothing is held at this point, so whole blocks are compressed in place: 200 bytes arriving
  // with 10 held spend 54 on filling bBlock and 128 on two blocks, and leave 18.
  const uint32_t nBlocks = cbInput / 64;
  if (nBlocks != 0) {
    ProcessBlocks(pContext->dwHash, pbInput, nBlocks);
    pbInput += size_t(nBlocks) * 64;
    cbInput -= nBlocks * 64;
  }
  if (cbInput != 0) memcpy(pContext->bBlock, pbInput, cbInput);
  pContext->wBlockIndex = int16_t(cbInput);
  return SHA1_OK;
}

int Sha1Digest::Result(Sha1Context* pContext, uint8_t pbDigest[20]) {
  if (pContext == nullptr || pbDigest == nullptr) return SHA1_NULL;
  if (pContext->nCorrupted != 0) return pContext->nCorrupted;
  // Padding changes dwHash, so it may run only once; a repeated call just writes the same digest
  // again.
  if (!pContext->bComputed) {
    PadMessage(pContext);
    pContext->bComputed = 1;
  }
  for (int i = 0; i < 5; ++i) StoreBe32(pbDigest + 4 * i, pContext->dwHash[i]);
  return SHA1_OK;
}
