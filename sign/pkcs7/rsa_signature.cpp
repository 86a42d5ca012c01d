/*
 * Verifies RSA signatures by building the block a correct signature must decrypt to and comparing
 * all of it. A certificate check computes the digest of the signed part and goes through
 * VerifyRsaSignature to VerifyRsaSignatureForm, where the other signature checks also end. There
 * DecryptSignature applies the limits on key and signature before the costly power, and BlockIs
 * compares the result with one block form at a time. Refused input and exhausted memory both come
 * out as "does not verify".
 */
#include "sign/pkcs7/rsa_signature.h"

#include <cstring>
#include <new>
#include <vector>

#include "sign/bignum/big_integer.h"
#include "sign/digest/digest_stream.h"

namespace {

// The DER DigestInfo of each digest up to its digest bytes (RFC 3447,
// section 9.2, note 1; RFC 8017 for SHA-384 and SHA-512).
constexpr uint8_t DIGEST_INFO_MD5[] = {0x30, 0x20, 0x30, 0x0C, 0x06, 0x08, 0x2A, 0x86, 0x48,
                                       0x86, 0xF7, 0x0D, 0x02, 0x05, 0x05, 0x00, 0x04, 0x10};
constexpr uint8_t DIGEST_INFO_SHA1[] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E,
                                        0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};
constexpr uint8_t DIGEST_INFO_SHA256[] = {0x30, 0x31, 0x30, 0x0D, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                          0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};
constexpr uint8_t DIGEST_INFO_SHA384[] = {0x30, 0x41, 0x30, 0x0D, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                          0x65, 0x03, 0x04, 0x02, 0x02, 0x05, 0x00, 0x04, 0x30};
constexpr uint8_t DIGEST_INFO_SHA512[] = {0x30, 0x51, 0x30, 0x0D, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                          0x65, 0x03, 0x04, 0x02, 0x03, 0x05, 0x00, 0x04, 0x40};

// The DigestInfo prefix of a kind; false for a kind without one.
bool DigestInfoPrefix(DigestKind nDigest, const uint8_t** ppbPrefix, uint32_t* pcbPrefix) {
  // Being listed here is what makes a kind verifiable; the others, DIGEST_NONE among them, are
  // refused before any arithmetic.
  switch (nDigest) {
    case DIGEST_MD5:
      *ppbPrefix = DIGEST_INFO_MD5;
      *pcbPrefix = sizeof DIGEST_INFO_MD5;
      return true;
    case DIGEST_SHA1:
      *ppbPrefix = DIGEST_INFO_SHA1;
      *pcbPrefix = sizeof DIGEST_INFO_SHA1;
      return true;
    case DIGEST_SHA256:
      *ppbPrefix = DIGEST_INFO_SHA256;
      *pcbPrefix = sizeof DIGEST_INFO_SHA256;
      return true;
    case DIGEST_SHA384:
      *ppbPrefix = DIGEST_INFO_SHA384;
      *pcbPrefix = sizeof DIGEST_INFO_SHA384;
      return true;
    case DIGEST_SHA512:
      *ppbPrefix = DIGEST_INFO_SHA512;
      *pcbPrefix = sizeof DIGEST_INFO_SHA512;
      return true;
    default:
      return false;
  }
}
// The least run of FF bytes that PKCS#1 v1.5 allows.
constexpr uint32_t MIN_PADDING_BYTES = 8;

// An empty string counts as zero, so a key with a zero-length modulus or exponent is refused by
// the same test.
bool IsZero(const uint8_t* pb, uint32_t cb) {
  for (uint32_t i = 0; i < cb; ++i) {
    if (pb[i] != 0) return false;
  }
  return true;
}

// Significant bits of a big-endian byte string.
uint32_t BitLength(const uint8_t* pb, uint32_t cb) {
  uint32_t i = 0;
  while (i < cb && pb[i] == 0) ++i;
  if (i == cb) return 0;
  // Eight bits for each byte after the first nonzero one, then the bits of that byte. For 01 00 01
  // that is 2 * 8 + 1 = 17.
  uint32_t nBits = (cb - i - 1) * 8;
  for (uint8_t b = pb[i]; b != 0; b >>= 1) ++nBits;
  return nBits;
}

// The encoded block expected for the digest: 00 01 FF..FF 00, then the
// DigestInfo prefix (none for the bare form) and the digest, k bytes in all.
// False when k leaves fewer than eight FF bytes.
bool BuildExpectedBlock(RsaBlockForm nForm, DigestKind nDigest, const uint8_t* pbDigest,
                        uint8_t* pbBlock, uint32_t k) {
  const uint8_t* pbPrefix = nullptr;
  uint32_t cbPrefix = 0;
  if (!DigestInfoPrefix(nDigest, &pbPrefix, &cbPrefix)) return false;
  // The prefix is looked up even for the bare form, so an unknown kind fails there too; length 0
  // then makes the copy below add nothing.
  if (nForm == RSA_BLOCK_BARE_DIGEST) cbPrefix = 0;
  // A DigestKind's numeric value is its digest length in bytes, here and in the copy below.
  uint32_t cbInfo = cbPrefix + nDigest;
  // Must come before the subtraction, which is unsigned and would wrap for a short block. With
  // SHA-1 the info is 15 + 20 = 35 bytes, so k must be at least 46; k = 128 gives 90 padding
  // bytes.
  if (k < 3 + MIN_PADDING_BYTES + cbInfo) return false;
  uint32_t cbPadding = k - 3 - cbInfo;
  pbBlock[0] = 0x00;
  pbBlock[1] = 0x01;
  std::memset(pbBlock + 2, 0xFF, cbPadding);
  pbBlock[2 + cbPadding] = 0x00;
  std::memcpy(pbBlock + 3 + cbPadding, pbPrefix, cbPrefix);
  std::memcpy(pbBlock + 3 + cbPadding + cbPrefix, pbDigest, nDigest);
  return true;
}

// The decrypted block is one of the expected ones, compared whole.
bool BlockIs(RsaBlockForm nForm, DigestKind nDigest, const uint8_t* pbDigest,
             const std::vector<uint8_t>& decrypted) {
  // Built at the decrypted block's own size, so the comparison covers every byte and leaves none
  // over.
  std::vector<uint8_t> expected(decrypted.size());
  const uint32_t k = static_cast<uint32_t>(decrypted.size());
  return BuildExpectedBlock(nForm, nDigest, pbDigest, expected.data(), k) &&
         std::memcmp(decrypted.data(), expected.data(), k) == 0;
}

// s^e mod n written as exactly k bytes, after the checks every signature
// must pass first (see the header); false when one fails.
bool DecryptSignature(const RsaPublicKey& key, const uint8_t* pbSignature, uint32_t cbSignature,
                      std::vector<uint8_t>* pDecrypted) {
  if (pbSignature == nullptr || key.pbModulus == nullptr || key.pbExponent == nullptr) return false;
  const uint32_t k = key.cbModulus;
  // The exact length is required, so a signature with an added or dropped leading zero fails
  // although its value is the same.
  if (cbSignature != k || k > RSA_MAX_MODULUS_BYTES) return false;
  if (IsZero(key.pbModulus, k) || IsZero(key.pbExponent, key.cbExponent)) return false;
  // Counts significant bits, not bytes, so leading zeros do not make a small exponent too large.
  if (BitLength(key.pbExponent, key.cbExponent) > RSA_MAX_EXPONENT_BITS) return false;
  BigInteger n = BigFromBytes(key.pbModulus, k);
  BigInteger e = BigFromBytes(key.pbExponent, key.cbExponent);
  BigInteger s = BigFromBytes(pbSignature, cbSignature);
  // Must stand before the comparison, which goes through pMagnitude.
  if (!n.IsValid() || !e.IsValid() || !s.IsValid()) return false;
  // s and s + n have the same power modulo n; insisting on s < n leaves one acceptable value.
  if (s.pMagnitude->CompareMagnitude(*n.pMagnitude) >= 0) return false;
  BigInteger m = BigPowMod(s, e, n);
  // The number has no leading zeros, but the block starts with 00, so it is written into a buffer
  // of fixed size k.
  pDecrypted->assign(k, 0);
  return BigToBytes(m, pDecrypted->data(), k);
}

}  // namespace

// Borrows the record's pointers without copying, so the bytes the record points into must outlive
// the key.
RsaPublicKey KeyOfCertificate(const CertificateRecord& cert) {
  return RsaPublicKey{cert.pbModulus, cert.cbModulus, cert.pbExponent, cert.cbExponent};
}

// Points into the root's vectors: a key made from a listed root must not be used after
// ReleaseRootStore.
RsaPublicKey KeyOfRoot(const RootCertificate& root) {
  return RsaPublicKey{root.Modulus.data(), static_cast<uint32_t>(root.Modulus.size()),
                      root.Exponent.data(), static_cast<uint32_t>(root.Exponent.size())};
}

bool VerifyRsaSignature(const RsaPublicKey& key, const uint8_t* pbSignature, uint32_t cbSignature,
                        DigestKind nDigest, const uint8_t* pbDigest) {
  // With the bare form switched off, the answer can be only RSA_BLOCK_DIGEST_INFO or
  // RSA_BLOCK_NONE.
  return VerifyRsaSignatureForm(key, pbSignature, cbSignature, nDigest, pbDigest, false) ==
         RSA_BLOCK_DIGEST_INFO;
}

RsaBlockForm VerifyRsaSignatureForm(const RsaPublicKey& key, const uint8_t* pbSignature,
                                    uint32_t cbSignature, DigestKind nDigest,
                                    const uint8_t* pbDigest, bool bAllowBare) {
  const uint8_t* pbPrefix = nullptr;
  uint32_t cbPrefix = 0;
  // The prefix itself is not used here; the lookup rejects an unsupported kind before the power is
  // computed.
  if (!DigestInfoPrefix(nDigest, &pbPrefix, &cbPrefix) || pbDigest == nullptr) return RSA_BLOCK_NONE;
  try {
    // Decrypted once and compared with up to two blocks, so allowing the bare form costs no second
    // power.
    std::vector<uint8_t> decrypted;
    if (!DecryptSignature(key, pbSignature, cbSignature, &decrypted)) return RSA_BLOCK_NONE;
    if (BlockIs(RSA_BLOCK_DIGEST_INFO, nDigest, pbDigest, decrypted)) return RSA_BLOCK_DIGEST_INFO;
    // The bare form only with the digests the old services used it with.
    if (bAllowBare && (nDigest == DIGEST_MD5 || nDigest == DIGEST_SHA1) &&
        BlockIs(RSA_BLOCK_BARE_DIGEST, nDigest, pbDigest, decrypted))
      return RSA_BLOCK_BARE_DIGEST;
    return RSA_BLOCK_NONE;
  } catch (const std::bad_alloc&) {
    // Running out of memory must never look like a match.
    return RSA_BLOCK_NONE;
  }
}

bool VerifyCertificateSignature(const CertificateRecord& cert, const RsaPublicKey& key,
                                SignProfile nProfile) {
  if (cert.pbSignature == nullptr || cert.pbToBeSigned == nullptr) return false;
  // The two profiles read different fields of the record, so an algorithm recorded just for the
  // modern profile does not verify under the classic one.
  const DigestKind nDigest =
      nProfile == PROFILE_MODERN ? cert.nModernSignatureDigest : cert.nSignatureDigest;
  uint8_t digest[DIGEST_MAX_SIZE];
  // On failure the digest buffer holds nothing usable, so the check ends here.
  if (!ComputeDigest(nDigest, cert.pbToBeSigned, cert.cbToBeSigned, digest)) return false;
  return VerifyRsaSignature(key, cert.pbSignature, cert.cbSignature, nDigest, digest);
}
