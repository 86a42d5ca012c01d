// SHA-256 rounds with the x86 SHA extensions (sha256rnds2, sha256msg1,
// sha256msg2). Only this function is compiled for those instructions; the
// caller checks the processor first.
#include "sign/digest/sha256_rounds.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))

#include <cpuid.h>
#include <immintrin.h>

namespace {
constexpr size_t PREFETCH_BLOCKS_AHEAD = 8;
}  // namespace

bool Sha256HasShaInstructions() {
  unsigned int a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool bSsse3 = (c & bit_SSSE3) != 0, bSse41 = (c & bit_SSE4_1) != 0;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return bSsse3 && bSse41 && (b & bit_SHA) != 0;
}

// The instructions work on the state as two registers, ABEF and CDGH, and
// on the message four words (one group of four rounds) at a time: each
// sha256rnds2 does two rounds. Words 16..63 come from the sixteen before
// them in two steps: msg1 forms W[t-16] + sigma0(W[t-15]) three groups
// ahead; one group ahead, W[t-7] is added and msg2 adds sigma1(W[t-2]).
__attribute__((target("sha,sse4.1"))) void Sha256TransformShaInstructions(
    uint32_t dwState[8], const uint8_t* pbBlocks, size_t nBlocks) {
  const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dwState));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dwState + 4));
  const __m128i badc = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(badc, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, badc, 0xF0);

  for (; nBlocks != 0; --nBlocks, pbBlocks += 64) {
    const __m128i abefBefore = abef, cdghBefore = cdgh;
    // The rounds are fast enough that a file read in place (mapped, not yet
    // in the cache) would stall them at every page: ask for the data a few
    // blocks ahead while this one is digested.
    if (nBlocks > PREFETCH_BLOCKS_AHEAD) {
      _mm_prefetch(reinterpret_cast<const char*>(pbBlocks + 64 * PREFETCH_BLOCKS_AHEAD),
                   _MM_HINT_T0);
    }
    __m128i w[4];
#pragma GCC unroll 4
    for (int g = 0; g < 4; ++g) {
      w[g] = _mm_shuffle_epi8(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(pbBlocks + 16 * g)), byteSwap);
    }
    // Unrolled, the four message groups stay in registers.
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
      const __m128i& group = w[g & 3];
      __m128i& previous = w[(g - 1) & 3];
      const __m128i wk = _mm_add_epi32(
          group, _mm_load_si128(reinterpret_cast<const __m128i*>(SHA256_ROUND_CONSTANTS + 4 * g)));
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(wk, 0x0E));
      // The next group, whose msg1 part is done: W[t-7] (from this group
      // and the one before, which msg1 has not touched yet), then msg2.
      if (g >= 3 && g <= 14) {
        __m128i& next = w[(g + 1) & 3];
        next = _mm_add_epi32(next, _mm_alignr_epi8(group, previous, 4));
        next = _mm_sha256msg2_epu32(next, group);
      }
      // The group three ahead takes the place of the one before this.
      if (g >= 1 && g <= 12) previous = _mm_sha256msg1_epu32(previous, group);
    }
    abef = _mm_add_epi32(abef, abefBefore);
    cdgh = _mm_add_epi32(cdgh, cdghBefore);
  }

  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dwState), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dwState + 4), hgfe);
}

#else

bool Sha256HasShaInstructions() { return false; }

void Sha256TransformShaInstructions(uint32_t dwState[8], const uint8_t* pbBlocks,
                                    size_t nBlocks) {
  Sha256TransformPortable(dwState, pbBlocks, nBlocks);
}

#endif
