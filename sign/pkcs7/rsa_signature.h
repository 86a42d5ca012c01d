// RSA PKCS#1 v1.5 signature checks (RFC 3447, 8.2.2 and 9.2) for MD5, SHA-1
// and (for the modern profile) SHA-256/384/512 digests, on the library's own
// big integers.
//
// The signature is raised to the public exponent and the result, written
// back as exactly as many bytes as the modulus, is compared whole with the
// block the signer must have made: 00 01 FF..FF 00 DigestInfo digest. The
// decrypted block is never parsed, so no padding or DigestInfo variant can
// slip through.
//
// Checked before any arithmetic: the signature is exactly the modulus's
// length, the modulus and exponent are not zero, the signature is below the
// modulus. Keys beyond what Windows' own RSA providers take (a modulus above
// 16384 bits, an exponent of more than 32 bits) are refused too: a crafted
// certificate must not keep a verification busy for hours.
#pragma once

#include <cstdint>

#include "sign/pkcs7/certificate.h"
#include "sign/digest/digest_kind.h"
#include "sign/pkcs7/root_store.h"

// A public key as two big-endian byte strings. The modulus bytes are the
// INTEGER's content without its first byte (see CertificateRecord).
struct RsaPublicKey {
  const uint8_t* pbModulus = nullptr;
  uint32_t cbModulus = 0;
  const uint8_t* pbExponent = nullptr;
  uint32_t cbExponent = 0;
};

constexpr uint32_t RSA_MAX_MODULUS_BYTES = 16384 / 8;
constexpr uint32_t RSA_MAX_EXPONENT_BITS = 32;

RsaPublicKey KeyOfCertificate(const CertificateRecord& cert);
RsaPublicKey KeyOfRoot(const RootCertificate& root);

// True when pbSignature (cbSignature bytes) is the key's signature over the
// digest pbDigest of kind nDigest (16 or 20 bytes).
bool VerifyRsaSignature(const RsaPublicKey& key, const uint8_t* pbSignature, uint32_t cbSignature,
                        DigestKind nDigest, const uint8_t* pbDigest);

// The forms of the encoded block a signature may carry.
enum RsaBlockForm : int {
  RSA_BLOCK_NONE = 0,         // the signature verifies in no form asked for
  RSA_BLOCK_DIGEST_INFO = 1,  // 00 01 FF..FF 00 DigestInfo digest (PKCS#1 v1.5)
  RSA_BLOCK_BARE_DIGEST = 2,  // 00 01 FF..FF 00 digest: no DigestInfo
};

// VerifyRsaSignature that, when bAllowBare, also takes the bare form for an
// MD5 or SHA-1 digest: the block 00 01 FF..FF 00 followed by exactly the 16
// or 20 digest bytes. Some old timestamp services signed PKCS#9
// countersignatures so; nothing else may be accepted in that form. Both
// blocks are built whole and compared whole with the decrypted one, with
// at least eight FF bytes each. Answers the form that matched.
RsaBlockForm VerifyRsaSignatureForm(const RsaPublicKey& key, const uint8_t* pbSignature,
                                    uint32_t cbSignature, DigestKind nDigest,
                                    const uint8_t* pbDigest, bool bAllowBare);

// True when the certificate's own signature (MD5 or SHA-1 with RSA) over
// its tbsCertificate verifies under the key. Any other signature algorithm
// never verifies.
// The modern profile also takes sha256/384/512WithRSAEncryption.
bool VerifyCertificateSignature(const CertificateRecord& cert, const RsaPublicKey& key,
                                SignProfile nProfile = PROFILE_CLASSIC);
