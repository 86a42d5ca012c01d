// The Authenticode PKCS#7 SignedData of a certificate-table entry, read in
// place into spans.
//
// Not a general ASN.1 or PKCS#7 decoder: the bytes are walked forward along
// one expected layout. Required elements must stand exactly where the layout
// puts them, a few optional ones are recognised by their tag, the rest is
// skipped by its length, and anything else fails. Checked: the signedData
// content type; version 1 for SignedData and SignerInfo; exactly one digest
// algorithm (MD5 or SHA-1, NULL parameters) in the three places it appears;
// a DigestInfo digest of that algorithm's length; at least one certificate
// that reads (other kinds of the certificates set, and certificates that do
// not parse, are passed over) and no CRLs; a messageDigest authenticated attribute. Not checked: the
// content type of the signed content (SpcIndirectData), its data field, the
// signer's issuer, the encryption algorithm, and anything after the first
// signer's encryptedDigest.
//
// The classic parse bounds every element by the entry's end E only (not by
// the element containing it), so a lenient encoder's slack is accepted; the
// modern parse reads each inside its parent. No read leaves [start, E). All spans point into the caller's bytes and live as long as
// they do.
#pragma once

#include <cstdint>
#include <vector>

#include "sign/pkcs7/certificate.h"
#include "sign/digest/digest_kind.h"
#include "sign/pkcs7/sign_profile.h"
#include "sign/pkcs7/signer_info.h"

struct SignedDataView {
  DigestKind nContentDigest = DIGEST_NONE;  // the SignedData's digestAlgorithms
  const uint8_t* pbIndirectContent = nullptr;  // SpcIndirectDataContent's content octets
  uint32_t cbIndirectContent = 0;
  DigestKind nImageDigest = DIGEST_NONE;    // the DigestInfo's algorithm
  const uint8_t* pbImageDigest = nullptr;   // exactly nImageDigest bytes
  std::vector<CertificateRecord> Certificates;  // in the order of the certificates field
  std::vector<uint32_t> UnreadCertificates;     // places (from 1) of certificates that do not parse
  const uint8_t* pbSignerSerial = nullptr;
  uint32_t cbSignerSerial = 0;
  DigestKind nSignerDigest = DIGEST_NONE;   // the signer info's digestAlgorithm
  const uint8_t* pbAuthAttrs = nullptr;     // from the 0xA0 tag, whole element
  uint32_t cbAuthAttrs = 0;
  const uint8_t* pbMessageDigest = nullptr;
  uint32_t cbMessageDigest = 0;
  const uint8_t* pbEncryptedDigest = nullptr;
  uint32_t cbEncryptedDigest = 0;
  SignerInfoView signer;  // modern profile: the first SignerInfo with every field
};

// Reads the ContentInfo at pbStart, every element lying before pbEnd (the
// entry's end). On failure *pView is left empty (no certificates, all spans
// null); there is one failure answer whatever went wrong. Never throws.
// The modern profile reads the same layout, with SHA-256/384/512 as digest
// algorithms too (their parameters NULL or absent) and certificates with
// keys of other kinds kept, every element inside the one containing it (a
// field of a certificate inside its tbsCertificate, an attribute inside the
// authenticated attributes' SET); its first SignerInfo is read whole into
// signer, which may name its certificate by key identifier (version 3), and
// the signer's fields above are taken from there (pbSignerSerial null for a
// signer named by key identifier).
bool ParseSignedData(const uint8_t* pbStart, const uint8_t* pbEnd, SignedDataView* pView,
                     SignProfile nProfile = PROFILE_CLASSIC);
