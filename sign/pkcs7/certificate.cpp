#include "sign/pkcs7/certificate.h"

#include "sign/pkcs7/der_time.h"
#include "sign/pkcs7/object_ids.h"

namespace {

constexpr uint8_t TAG_VERSION = DER_TAG_CONTEXT_0;
constexpr uint8_t TAG_EXTENSIONS = DER_TAG_CONTEXT_3;
constexpr uint8_t TAG_KEY_ID = DER_TAG_IMPLICIT_0;
constexpr uint8_t TAG_CERT_SERIAL = DER_TAG_IMPLICIT_2;

uint32_t SpanLength(const uint8_t* pbFrom, const uint8_t* pbTo) {
  // Elements are at most 4 + 0xFFFFFF bytes long, so this always fits.
  return static_cast<uint32_t>(pbTo - pbFrom);
}

// The bound for what an element holds: its own end when reading nested
// (the modern profile), else the entry's end E.
const uint8_t* Inside(const DerElement& parent, const uint8_t* pbEnd, bool bNested) {
  return bNested ? parent.pbNext : pbEnd;
}

// The authority key identifier's SEQUENCE, inside the extension's value.
bool ReadAuthorityKeyId(const DerElement& value, const uint8_t* pbEnd, bool bNested,
                        CertificateRecord* pRecord) {
  DerCursor outer(value.pbContent, Inside(value, pbEnd, bNested));
  DerElement sequence;
  if (!outer.Enter(DER_TAG_SEQUENCE, &sequence)) return false;
  DerCursor cursor(sequence.pbContent, Inside(sequence, pbEnd, bNested));
  // A later extension replaces what an earlier one gave, both fields.
  pRecord->pbAuthorityKeyId = nullptr;
  pRecord->cbAuthorityKeyId = 0;
  pRecord->pbAuthoritySerial = nullptr;
  pRecord->cbAuthoritySerial = 0;
  while (cursor.Before(sequence.pbNext)) {
    DerElement field;
    if (!cursor.ReadAny(&field)) return false;
    if (field.bTag == TAG_KEY_ID) {
      pRecord->pbAuthorityKeyId = field.pbContent;
      pRecord->cbAuthorityKeyId = field.cbContent;
    } else if (field.bTag == TAG_CERT_SERIAL) {
      pRecord->pbAuthoritySerial = field.pbContent;
      pRecord->cbAuthoritySerial = field.cbContent;
    }
  }
  return true;
}

// The extended key usage extension's list of purposes, past an optional
// critical flag. Never fails the certificate: one that does not read is
// kept as present with no purpose.
void ReadExtKeyUsage(DerCursor field, const uint8_t* pbOid, const uint8_t* pbEnd, bool bNested,
                     CertificateRecord* pRecord) {
  pRecord->pbExtKeyUsage = pbOid;
  pRecord->cbExtKeyUsage = 0;
  uint8_t bTag = 0;
  if (field.PeekTag(&bTag) && bTag == DER_TAG_BOOLEAN && !field.Skip(DER_TAG_BOOLEAN)) return;
  DerElement value, list;
  if (!field.Skip(DER_TAG_OCTET_STRING, &value)) return;
  DerCursor inner(value.pbContent, Inside(value, pbEnd, bNested));
  if (!inner.Enter(DER_TAG_SEQUENCE, &list) || list.pbNext > value.pbNext) return;
  pRecord->pbExtKeyUsage = list.pbContent;
  pRecord->cbExtKeyUsage = list.cbContent;
}

// The value of an extension (past an optional critical flag): the element
// inside its OCTET STRING, or false when it does not read.
bool ReadExtensionValue(DerCursor field, DerElement* pValue) {
  uint8_t bTag = 0;
  if (field.PeekTag(&bTag) && bTag == DER_TAG_BOOLEAN && !field.Skip(DER_TAG_BOOLEAN)) return false;
  DerElement octets;
  if (!field.Skip(DER_TAG_OCTET_STRING, &octets)) return false;
  // The value must lie inside its OCTET STRING whatever the profile.
  DerCursor inner(octets.pbContent, octets.pbNext);
  return inner.ReadAny(pValue) && pValue->pbNext <= octets.pbNext;
}

// basicConstraints: SEQUENCE { cA BOOLEAN DEFAULT FALSE, pathLenConstraint
// INTEGER OPTIONAL }. One that does not read grants nothing.
void ReadBasicConstraints(DerCursor field, CertificateRecord* pRecord) {
  pRecord->bBasicConstraints = true;
  pRecord->bCertificateAuthority = false;
  pRecord->nPathLength = -1;
  DerElement sequence, element;
  if (!ReadExtensionValue(field, &sequence) || sequence.bTag != DER_TAG_SEQUENCE) return;
  DerCursor cursor(sequence.pbContent, sequence.pbNext);
  uint8_t bTag = 0;
  bool bCa = false;
  if (cursor.PeekTag(&bTag) && bTag == DER_TAG_BOOLEAN) {
    if (!cursor.Skip(DER_TAG_BOOLEAN, &element) || element.cbContent != 1) return;
    bCa = element.pbContent[0] != 0;
  }
  if (cursor.PeekTag(&bTag) && bTag == DER_TAG_INTEGER) {
    // A negative or very long limit does not read: the certificate may then
    // issue nothing.
    if (!cursor.Skip(DER_TAG_INTEGER, &element) || element.cbContent < 1 || element.cbContent > 3 ||
        (element.pbContent[0] & 0x80) != 0)
      return;
    int32_t nLength = 0;
    for (uint32_t i = 0; i < element.cbContent; ++i) nLength = (nLength << 8) | element.pbContent[i];
    pRecord->nPathLength = nLength;
  }
  pRecord->bCertificateAuthority = bCa;
}

// keyUsage: a BIT STRING whose bit 5 is keyCertSign.
void ReadKeyUsage(DerCursor field, CertificateRecord* pRecord) {
  constexpr uint8_t KEY_CERT_SIGN = 0x80 >> 5;
  pRecord->bKeyUsage = true;
  DerElement bits;
  pRecord->bKeyCertSign = ReadExtensionValue(field, &bits) &&
                          bits.bTag == DER_TAG_BIT_STRING && bits.cbContent >= 2 &&
                          (bits.pbContent[1] & KEY_CERT_SIGN) != 0;
}

// nameConstraints: SEQUENCE { permittedSubtrees [0] OPTIONAL,
// excludedSubtrees [1] OPTIONAL }, each a run of GeneralSubtree kept for
// the path search (name_constraints.h), which reads them on use.
void ReadNameConstraints(DerCursor field, bool bCritical, CertificateRecord* pRecord) {
  pRecord->bNameConstraints = true;
  pRecord->bNameConstraintsCritical = bCritical;
  pRecord->bNameConstraintsUnread = true;
  pRecord->pbPermittedSubtrees = pRecord->pbExcludedSubtrees = nullptr;
  pRecord->cbPermittedSubtrees = pRecord->cbExcludedSubtrees = 0;
  DerElement sequence, subtrees;
  if (!ReadExtensionValue(field, &sequence) || sequence.bTag != DER_TAG_SEQUENCE) return;
  DerCursor cursor(sequence.pbContent, sequence.pbNext);
  uint8_t bTag = 0;
  if (cursor.PeekTag(&bTag) && bTag == DER_TAG_CONTEXT_0) {
    if (!cursor.Skip(DER_TAG_CONTEXT_0, &subtrees)) return;
    pRecord->pbPermittedSubtrees = subtrees.pbContent;
    pRecord->cbPermittedSubtrees = subtrees.cbContent;
  }
  if (cursor.PeekTag(&bTag) && bTag == DER_TAG_CONTEXT_1) {
    if (!cursor.Skip(DER_TAG_CONTEXT_1, &subtrees)) return;
    pRecord->pbExcludedSubtrees = subtrees.pbContent;
    pRecord->cbExcludedSubtrees = subtrees.cbContent;
  }
  pRecord->bNameConstraintsUnread = cursor.Before(sequence.pbNext);
}

// Whether an extension, read up to its identifier, is marked critical.
bool IsCritical(DerCursor field) {
  uint8_t bTag = 0;
  DerElement flag;
  return field.PeekTag(&bTag) && bTag == DER_TAG_BOOLEAN && field.Skip(DER_TAG_BOOLEAN, &flag) &&
         flag.cbContent == 1 && flag.pbContent[0] != 0;
}

// The extensions the chain walk processes when they are critical: the
// constraints on an issuer, the key usages, and the policies, which with
// any policy acceptable and none required never change the outcome. Name
// constraints have flags of their own (only the modern search applies them).
bool IsProcessedExtension(const DerElement& oid) {
  return IsObjectId(oid, OID_BASIC_CONSTRAINTS) || IsObjectId(oid, OID_KEY_USAGE) ||
         IsObjectId(oid, OID_EXT_KEY_USAGE) || IsObjectId(oid, OID_CERTIFICATE_POLICIES);
}

// The version field's value: 0 for version 1, 2 for version 3. A field that
// does not read as one small INTEGER is taken as version 3, which asks the
// most of an issuer.
uint32_t ReadVersion(const DerElement& version, const uint8_t* pbEnd, bool bNested) {
  DerCursor cursor(version.pbContent, Inside(version, pbEnd, bNested));
  DerElement value;
  if (!cursor.Skip(DER_TAG_INTEGER, &value) || value.cbContent != 1 || value.pbContent[0] > 2)
    return 3;
  return value.pbContent[0] + 1u;
}

// notBefore and notAfter of the validity SEQUENCE; bValidity stays false
// when they do not read. Never fails the certificate.
void ReadValidity(const DerElement& validity, const uint8_t* pbEnd, bool bNested,
                  CertificateRecord* pRecord) {
  DerCursor cursor(validity.pbContent, Inside(validity, pbEnd, bNested));
  DerElement notBefore, notAfter;
  if (!cursor.ReadAny(&notBefore) || !cursor.ReadAny(&notAfter)) return;
  if (!ReadDerTime(notBefore, &pRecord->nNotBefore) || !ReadDerTime(notAfter, &pRecord->nNotAfter))
    return;
  pRecord->bValidity = true;
}

void AppendUtf8(std::string* pstr, uint32_t dwUnit) {
  if (dwUnit < 0x80) {
    pstr->push_back(static_cast<char>(dwUnit));
  } else if (dwUnit < 0x800) {
    pstr->push_back(static_cast<char>(0xC0 | (dwUnit >> 6)));
    pstr->push_back(static_cast<char>(0x80 | (dwUnit & 0x3F)));
  } else {
    pstr->push_back(static_cast<char>(0xE0 | (dwUnit >> 12)));
    pstr->push_back(static_cast<char>(0x80 | ((dwUnit >> 6) & 0x3F)));
    pstr->push_back(static_cast<char>(0x80 | (dwUnit & 0x3F)));
  }
}

}  // namespace

std::string SubjectCommonNameText(const CertificateRecord& record) {
  std::string str;
  if (record.pbSubjectCN == nullptr) return str;
  if (record.dwSubjectCNTag == 0x1E) {  // BMPString: big-endian UTF-16 units
    for (uint32_t i = 0; i + 1 < record.cbSubjectCN; i += 2)
      AppendUtf8(&str, (uint32_t{record.pbSubjectCN[i]} << 8) | record.pbSubjectCN[i + 1]);
    return str;
  }
  str.assign(reinterpret_cast<const char*>(record.pbSubjectCN), record.cbSubjectCN);
  return str;
}

bool FindCommonName(const uint8_t* pbName, uint32_t cbName, const uint8_t* pbEnd,
                    const uint8_t** ppbCN, uint32_t* pcbCN, uint32_t* pdwTag, bool bNested) {
  *ppbCN = nullptr;
  *pcbCN = 0;
  *pdwTag = 0;
  if (pbName == nullptr || pbEnd == nullptr || pbName > pbEnd ||
      static_cast<size_t>(pbEnd - pbName) < cbName) {
    return false;
  }
  const uint8_t* pbNameEnd = pbName + cbName;
  DerCursor cursor(pbName, pbEnd);
  while (cursor.Before(pbNameEnd)) {
    DerElement rdn;
    if (!cursor.Skip(DER_TAG_SET, &rdn)) return false;
    // Only the first attribute of each RDN is looked at.
    DerCursor first(rdn.pbContent, Inside(rdn, pbEnd, bNested));
    DerElement sequence, oid;
    if (!first.Enter(DER_TAG_SEQUENCE, &sequence)) return false;
    DerCursor attribute(sequence.pbContent, Inside(sequence, pbEnd, bNested));
    if (!attribute.Skip(DER_TAG_OID, &oid)) return false;
    if (IsObjectId(oid, OID_COMMON_NAME)) {
      DerElement value;
      if (!attribute.ReadAny(&value)) return false;
      *ppbCN = value.pbContent;
      *pcbCN = value.cbContent;
      *pdwTag = value.bTag;
      return true;
    }
  }
  return true;
}

bool ReadKeyIdentifiers(const DerElement& extensions, const uint8_t* pbEnd,
                        CertificateRecord* pRecord, bool bNested) {
  DerCursor outer(extensions.pbContent, Inside(extensions, pbEnd, bNested));
  DerElement list;
  if (!outer.Enter(DER_TAG_SEQUENCE, &list)) return false;
  DerCursor cursor(list.pbContent, Inside(list, pbEnd, bNested));
  while (cursor.Before(list.pbNext)) {
    DerElement extension;
    if (!cursor.Skip(DER_TAG_SEQUENCE, &extension)) return false;
    DerCursor field(extension.pbContent, Inside(extension, pbEnd, bNested));
    DerElement oid;
    if (!field.Skip(DER_TAG_OID, &oid)) return false;
    const bool bCritical = IsCritical(field);
    if (IsObjectId(oid, OID_NAME_CONSTRAINTS)) {
      ReadNameConstraints(field, bCritical, pRecord);
      continue;
    }
    if (bCritical && !IsProcessedExtension(oid)) pRecord->bUnknownCritical = true;
    const bool bAuthority =
        IsObjectId(oid, OID_AUTHORITY_KEY_ID) || IsObjectId(oid, OID_AUTHORITY_KEY_ID_OLD);
    const bool bSubject = IsObjectId(oid, OID_SUBJECT_KEY_ID);
    if (IsObjectId(oid, OID_EXT_KEY_USAGE))
      ReadExtKeyUsage(field, oid.pbContent, pbEnd, bNested, pRecord);
    if (IsObjectId(oid, OID_BASIC_CONSTRAINTS)) ReadBasicConstraints(field, pRecord);
    if (IsObjectId(oid, OID_KEY_USAGE)) ReadKeyUsage(field, pRecord);
    if (!bAuthority && !bSubject) continue;
    // The value must follow the identifier directly: a critical flag
    // between them fails the certificate.
    DerElement value;
    if (!field.Skip(DER_TAG_OCTET_STRING, &value)) return false;
    if (bAuthority) {
      if (!ReadAuthorityKeyId(value, pbEnd, bNested, pRecord)) return false;
    } else {
      DerCursor inner(value.pbContent, Inside(value, pbEnd, bNested));
      DerElement keyId;
      if (!inner.Skip(DER_TAG_OCTET_STRING, &keyId)) return false;
      pRecord->pbSubjectKeyId = keyId.pbContent;
      pRecord->cbSubjectKeyId = keyId.cbContent;
    }
  }
  return true;
}

bool ReadRsaPublicKey(const uint8_t* pbPos, const uint8_t* pbEnd,
                      const uint8_t** ppbModulus, uint32_t* pcbModulus,
                      const uint8_t** ppbExponent, uint32_t* pcbExponent,
                      const uint8_t** ppbNext, bool bNested) {
  DerCursor outer(pbPos, pbEnd);
  DerElement info, bits, sequence;
  if (!outer.Enter(DER_TAG_SEQUENCE, &info)) return false;
  DerCursor cursor(info.pbContent, Inside(info, pbEnd, bNested));
  if (!cursor.Skip(DER_TAG_SEQUENCE) || !cursor.Enter(DER_TAG_BIT_STRING, &bits)) return false;
  // The unused-bits count must be there and be zero; the key follows it.
  if (bits.cbContent < 1 || bits.pbContent[0] != 0) return false;
  DerCursor keyOuter(bits.pbContent + 1, Inside(bits, pbEnd, bNested));
  if (!keyOuter.Enter(DER_TAG_SEQUENCE, &sequence)) return false;
  DerCursor key(sequence.pbContent, Inside(sequence, pbEnd, bNested));
  DerElement modulus, exponent;
  if (!key.Skip(DER_TAG_INTEGER, &modulus) || modulus.cbContent < 1 ||
      !key.Skip(DER_TAG_INTEGER, &exponent)) {
    return false;
  }
  // The modulus loses its first content byte whatever it is (the sign byte
  // DER puts before a modulus whose top bit is set).
  *ppbModulus = modulus.pbContent + 1;
  *pcbModulus = modulus.cbContent - 1;
  *ppbExponent = exponent.pbContent;
  *pcbExponent = exponent.cbContent;
  // Nested, a certificate's next field follows the whole key info.
  *ppbNext = bNested ? info.pbNext : key.Pos();
  return true;
}

namespace {

// The key of another kind that the modern profile keeps: its algorithm's
// identifier, and where the certificate's next field starts.
bool ReadOtherKey(const uint8_t* pbPos, const uint8_t* pbEnd, CertificateRecord* pRecord,
                  const uint8_t** ppbNext) {
  DerCursor key(pbPos, pbEnd);
  DerElement info, algorithm, oid;
  if (!key.Enter(DER_TAG_SEQUENCE, &info) || !key.Enter(DER_TAG_SEQUENCE, &algorithm)) return false;
  DerCursor fields(algorithm.pbContent, algorithm.pbNext);
  // An RSA key that did not read as one is no other kind of key.
  if (!fields.Skip(DER_TAG_OID, &oid) || algorithm.pbNext > info.pbNext || IsObjectId(oid, OID_RSA))
    return false;
  pRecord->bRsaKey = false;
  pRecord->pbKeyOid = oid.pbContent;
  pRecord->cbKeyOid = oid.cbContent;
  *ppbNext = info.pbNext;
  return true;
}

// What follows the key: the extensions. Classic: only right after the
// public exponent (unique identifiers in between hide them). Modern: after
// the key info and the optional unique identifiers, inside the
// tbsCertificate.
bool ReadTail(const uint8_t* pbAfterKey, const uint8_t* pbLimit, const uint8_t* pbEnd,
              bool bNested, CertificateRecord* pRecord) {
  DerCursor tail(pbAfterKey, pbLimit);
  uint8_t bTag = 0;
  if (bNested) {
    for (uint8_t bUnique : {uint8_t{0x81}, uint8_t{0xA1}, uint8_t{0x82}, uint8_t{0xA2}}) {
      if (tail.PeekTag(&bTag) && bTag == bUnique && !tail.Skip(bUnique)) return false;
    }
  }
  DerElement extensions;
  if (!tail.PeekTag(&bTag) || bTag != TAG_EXTENSIONS) return true;
  return tail.Skip(TAG_EXTENSIONS, &extensions) &&
         ReadKeyIdentifiers(extensions, pbEnd, pRecord, bNested);
}

// The outer signature never fails the certificate: when it does not read,
// the certificate carries no signature and verifies under no key.
void ReadOuterSignature(const uint8_t* pbPos, const uint8_t* pbLimit, bool bNested,
                        CertificateRecord* pRecord) {
  DerCursor outer(pbPos, pbLimit);
  DerElement algorithm, oid, value;
  if (!outer.Enter(DER_TAG_SEQUENCE, &algorithm) || !outer.Skip(DER_TAG_OID, &oid)) return;
  if (bNested && oid.pbNext > algorithm.pbNext) return;
  pRecord->pbSignatureOid = oid.pbContent;
  pRecord->cbSignatureOid = oid.cbContent;
  DerCursor signature(algorithm.pbNext, pbLimit);
  if (signature.Skip(DER_TAG_BIT_STRING, &value) && value.cbContent >= 1 &&
      value.pbContent[0] == 0) {
    pRecord->nSignatureDigest = SignatureDigestOfObjectId(oid);
    pRecord->nModernSignatureDigest = ModernSignatureDigestOfObjectId(oid);
    pRecord->pbSignature = value.pbContent + 1;
    pRecord->cbSignature = value.cbContent - 1;
  }
}

// A Name (issuer or subject): its content and its common name.
bool ReadName(DerCursor* pCursor, const uint8_t* pbEnd, bool bNested, const uint8_t** ppbName,
              uint32_t* pcbName, const uint8_t** ppbCN, uint32_t* pcbCN, uint32_t* pdwTag) {
  DerElement name;
  if (!pCursor->Skip(DER_TAG_SEQUENCE, &name)) return false;
  *ppbName = name.pbContent;
  *pcbName = name.cbContent;
  return FindCommonName(name.pbContent, name.cbContent, Inside(name, pbEnd, bNested), ppbCN, pcbCN,
                        pdwTag, bNested);
}

}  // namespace

bool ParseCertificate(const uint8_t* pbPos, const uint8_t* pbEnd,
                      CertificateRecord* pRecord, const uint8_t** ppbNext,
                      SignProfile nProfile) {
  *pRecord = CertificateRecord{};
  const bool bNested = nProfile == PROFILE_MODERN;
  CertificateRecord record;
  DerCursor outer(pbPos, pbEnd);
  DerElement certificate, tbs, serial;
  if (!outer.Enter(DER_TAG_SEQUENCE, &certificate)) return false;
  record.pbEncoded = pbPos;
  record.cbEncoded = SpanLength(pbPos, certificate.pbNext);
  const uint8_t* pbInCertificate = Inside(certificate, pbEnd, bNested);
  DerCursor body(certificate.pbContent, pbInCertificate);
  if (!body.Enter(DER_TAG_SEQUENCE, &tbs)) return false;
  record.pbToBeSigned = certificate.pbContent;
  record.cbToBeSigned = SpanLength(certificate.pbContent, tbs.pbNext);
  const uint8_t* pbInTbs = Inside(tbs, pbEnd, bNested);
  DerCursor cursor(tbs.pbContent, pbInTbs);

  // A version 1 certificate has no version field.
  uint8_t bTag = 0;
  if (cursor.PeekTag(&bTag) && bTag == TAG_VERSION) {
    DerElement version;
    if (!cursor.Skip(TAG_VERSION, &version)) return false;
    record.nVersion = ReadVersion(version, pbEnd, bNested);
  }
  if (!cursor.Skip(DER_TAG_INTEGER, &serial)) return false;
  record.pbSerialNumber = serial.pbContent;
  record.cbSerialNumber = serial.cbContent;
  if (!cursor.Skip(DER_TAG_SEQUENCE)) return false;  // signature algorithm
  if (!ReadName(&cursor, pbEnd, bNested, &record.pbIssuerName, &record.cbIssuerName,
                &record.pbIssuerCN, &record.cbIssuerCN, &record.dwIssuerCNTag))
    return false;
  DerElement validity;
  if (!cursor.Skip(DER_TAG_SEQUENCE, &validity)) return false;
  ReadValidity(validity, pbEnd, bNested, &record);
  if (!ReadName(&cursor, pbEnd, bNested, &record.pbSubjectName, &record.cbSubjectName,
                &record.pbSubjectCN, &record.cbSubjectCN, &record.dwSubjectCNTag))
    return false;

  const uint8_t* pbAfterKey = nullptr;
  if (!ReadRsaPublicKey(cursor.Pos(), pbInTbs, &record.pbModulus, &record.cbModulus,
                        &record.pbExponent, &record.cbExponent, &pbAfterKey, bNested)) {
    // The modern profile keeps another kind of key, to say it is not
    // supported rather than that the signature does not read.
    if (nProfile != PROFILE_MODERN || !ReadOtherKey(cursor.Pos(), pbInTbs, &record, &pbAfterKey))
      return false;
  }
  if (!ReadTail(pbAfterKey, pbInTbs, pbEnd, bNested, &record)) return false;
  ReadOuterSignature(tbs.pbNext, pbInCertificate, bNested, &record);

  *pRecord = record;
  *ppbNext = certificate.pbNext;
  return true;
}

bool ReadCertificateSet(const uint8_t* pbContent, const uint8_t* pbContentEnd, const uint8_t* pbEnd,
                        SignProfile nProfile, std::vector<CertificateRecord>* pCertificates,
                        std::vector<uint32_t>* pUnread) {
  const uint8_t* pb = pbContent;
  for (uint32_t nPlace = 1; pb < pbContentEnd; ++nPlace) {
    DerElement element;
    if (!ReadElement(pb, pbEnd, &element)) return false;
    CertificateRecord record;
    const uint8_t* pbNext = nullptr;
    if (element.bTag == DER_TAG_SEQUENCE) {
      if (ParseCertificate(pb, pbEnd, &record, &pbNext, nProfile)) {
        pCertificates->push_back(record);
      } else if (pUnread != nullptr) {
        pUnread->push_back(nPlace);
      }
    }
    pb = element.pbNext;
  }
  return pb == pbContentEnd;
}
