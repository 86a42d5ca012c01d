// One X.509 certificate of an Authenticode signature, read in place.
//
// Not a general X.509 decoder: the certificate is walked forward along the
// one layout of a version 1 or version 3 RSA certificate, keeping only what
// the signer and chain checks need. Every field is a span into the caller's
// bytes (pb null when absent); nothing is copied. Checked: the tags and
// order of the fields read, an RSA key of two INTEGERs in a BIT STRING with
// no unused bits, the layout of the key identifier extensions. Read but
// never failing the certificate: validity, basic constraints, key usage and
// extended key usage. Not checked: algorithm identifiers of the key, unique
// identifiers, other extensions, and whether the outer signature fields read at all (when they
// do not, the certificate simply carries no signature: nSignatureDigest 0,
// pbSignature null).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sign/pkcs7/der_reader.h"
#include "sign/pkcs7/sign_profile.h"
#include "sign/digest/digest_kind.h"

struct CertificateRecord {
  const uint8_t* pbModulus = nullptr;  // INTEGER content without its first byte
  uint32_t cbModulus = 0;
  const uint8_t* pbExponent = nullptr;
  uint32_t cbExponent = 0;
  const uint8_t* pbIssuerCN = nullptr;
  uint32_t cbIssuerCN = 0;
  uint32_t dwIssuerCNTag = 0;          // meaningful only while pbIssuerCN is set
  const uint8_t* pbSubjectCN = nullptr;
  uint32_t cbSubjectCN = 0;
  uint32_t dwSubjectCNTag = 0;
  const uint8_t* pbAuthorityKeyId = nullptr;
  uint32_t cbAuthorityKeyId = 0;
  const uint8_t* pbAuthoritySerial = nullptr;
  uint32_t cbAuthoritySerial = 0;
  const uint8_t* pbSubjectKeyId = nullptr;
  uint32_t cbSubjectKeyId = 0;
  const uint8_t* pbSerialNumber = nullptr;
  uint32_t cbSerialNumber = 0;
  const uint8_t* pbEncoded = nullptr;   // the whole certificate, tag to end
  uint32_t cbEncoded = 0;
  const uint8_t* pbIssuerName = nullptr;  // content octets of the issuer Name
  uint32_t cbIssuerName = 0;
  const uint8_t* pbToBeSigned = nullptr;  // the whole tbsCertificate, tag to end
  uint32_t cbToBeSigned = 0;
  DigestKind nSignatureDigest = DIGEST_NONE;
  const uint8_t* pbSignature = nullptr;  // BIT STRING content after the unused-bits byte
  uint32_t cbSignature = 0;

  // Read for the modern profile; the classic checks never look at these.
  DigestKind nModernSignatureDigest = DIGEST_NONE;  // also sha256/384/512WithRSAEncryption
  const uint8_t* pbSignatureOid = nullptr;  // the outer signature algorithm's identifier (content)
  uint32_t cbSignatureOid = 0;
  bool bRsaKey = true;     // false: a key of another kind (only the modern parse keeps those)
  const uint8_t* pbKeyOid = nullptr;  // the key's algorithm identifier (content), other kinds only
  uint32_t cbKeyOid = 0;
  bool bValidity = false;  // notBefore and notAfter read
  int64_t nNotBefore = 0;  // Unix seconds
  int64_t nNotAfter = 0;
  const uint8_t* pbExtKeyUsage = nullptr;  // content of the extended key usage SEQUENCE;
  uint32_t cbExtKeyUsage = 0;              // null when the certificate has none

  // Whether the certificate may issue others (both profiles' chain walk).
  // An extension that is there but does not read counts as present and
  // granting nothing.
  uint32_t nVersion = 1;                  // 1 without a version field, else its value + 1
  const uint8_t* pbSubjectName = nullptr;  // content octets of the subject Name
  uint32_t cbSubjectName = 0;
  bool bBasicConstraints = false;  // the extension is there
  bool bCertificateAuthority = false;  // its cA is TRUE
  int32_t nPathLength = -1;        // its pathLenConstraint, -1 when none
  bool bKeyUsage = false;          // the key usage extension is there
  bool bKeyCertSign = false;       // and sets keyCertSign
  // An extension marked critical that the chain walk does not process: the
  // certificate may not be used (RFC 5280, 4.2).
  bool bUnknownCritical = false;

  // nameConstraints: the classic walk processes none (critical, it is one
  // more unknown critical extension there); the modern path search applies
  // its directoryName subtrees (name_constraints.h). The spans are the
  // contents of permittedSubtrees [0] and excludedSubtrees [1], null when
  // absent; an extension that does not read keeps bNameConstraints with
  // bNameConstraintsUnread set.
  bool bNameConstraints = false;
  bool bNameConstraintsCritical = false;
  bool bNameConstraintsUnread = false;
  const uint8_t* pbPermittedSubtrees = nullptr;
  uint32_t cbPermittedSubtrees = 0;
  const uint8_t* pbExcludedSubtrees = nullptr;
  uint32_t cbExcludedSubtrees = 0;
};

// Reads the certificate element at pbPos, every element lying before pbEnd.
// On success fills *pRecord (starting from an empty record) and sets
// *ppbNext to the first byte after the certificate.
// The modern profile also keeps a certificate whose key is not RSA (bRsaKey
// false, no modulus or exponent) and reads its fields the classic checks
// ignore; the classic parse fails on such a key. The modern profile reads
// every element inside the one that contains it (a field of the
// tbsCertificate inside it, an extension's value inside its OCTET STRING),
// where the classic parse bounds each by pbEnd only.
bool ParseCertificate(const uint8_t* pbPos, const uint8_t* pbEnd,
                      CertificateRecord* pRecord, const uint8_t** ppbNext,
                      SignProfile nProfile = PROFILE_CLASSIC);

// Reads the content of a SignedData's certificates field, pbContent up to
// pbContentEnd, every element lying before pbEnd. Each plain certificate (a
// SEQUENCE) that parses is appended to *pCertificates, in order. The other
// kinds a certificates set may hold (attribute and other certificates,
// tagged [0] to [3]) are passed over, and so is a certificate that does not
// parse: it fails only itself, and its place in the set (from 1) is
// appended to *pUnread when that is not null. Fails when an element does not
// read at all or the run does not end exactly at pbContentEnd. May throw
// std::bad_alloc.
bool ReadCertificateSet(const uint8_t* pbContent, const uint8_t* pbContentEnd, const uint8_t* pbEnd,
                        SignProfile nProfile, std::vector<CertificateRecord>* pCertificates,
                        std::vector<uint32_t>* pUnread);

// The subject common name as UTF-8 text for reports (a BMPString is
// converted, other strings are taken as they are); "" when there is none.
std::string SubjectCommonNameText(const CertificateRecord& record);

// Walks the content of a Name (pbName, cbName) for the first relative
// distinguished name whose first attribute is a commonName. Gives its value
// span and string tag, or leaves *ppbCN null when the Name has none. Fails
// when an RDN is not SET { SEQUENCE { OID ... } } or an element leaves pbEnd
// (bNested: or the element that contains it).
bool FindCommonName(const uint8_t* pbName, uint32_t cbName, const uint8_t* pbEnd,
                    const uint8_t** ppbCN, uint32_t* pcbCN, uint32_t* pdwTag,
                    bool bNested = false);

// Reads the extensions element (context tag 3, already read) for the
// authority and subject key identifiers, basic constraints, key usage,
// extended key usage and name constraints, and sets their fields in
// *pRecord. Fails on a malformed extension list and on a key identifier
// extension marked critical. bNested: every element inside its parent
// (the modern profile), else bounded by pbEnd only.
bool ReadKeyIdentifiers(const DerElement& extensions, const uint8_t* pbEnd,
                        CertificateRecord* pRecord, bool bNested = false);

// The RSA key of a subjectPublicKeyInfo: reads the SEQUENCE at pbPos and
// sets *ppbNext to the first byte after the public exponent (where a
// certificate's optional fields follow). bNested: every element inside its
// parent.
bool ReadRsaPublicKey(const uint8_t* pbPos, const uint8_t* pbEnd,
                      const uint8_t** ppbModulus, uint32_t* pcbModulus,
                      const uint8_t** ppbExponent, uint32_t* pcbExponent,
                      const uint8_t** ppbNext, bool bNested = false);
